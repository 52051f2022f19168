@ECHO OFF
REM Korvante's title screen, shown once before the game starts.
CLS
ECHO.
ECHO    #   #   ###   ####   #   #   ###   #   #  #####  #####
ECHO    #  #   #   #  #   #  #   #  #   #  ##  #    #    #
ECHO    ###    #   #  ####   #   #  #####  # # #    #    ####
ECHO    #  #   #   #  #  #    # #   #   #  #  ##    #    #
ECHO    #   #   ###   #   #    #    #   #  #   #    #    #####
ECHO.
ECHO              The street trader of Linux distros
ECHO.
ECHO    The year is 2084. Boxed software is long gone, and the good
ECHO    distros change hands on street corners, one burned disc at a time.
ECHO.
ECHO    Buy cheap in one town, sell dear in the next. Keep the malware off
ECHO    your stock, keep the hackers on your side, and pay off the loan
ECHO    shark before the interest eats you alive.
ECHO.
ECHO    Open the Game menu with Alt+G and choose New... to start trading.
ECHO.
PAUSE
