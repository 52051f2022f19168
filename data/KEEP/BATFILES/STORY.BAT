@ECHO OFF
REM The trader's story, told when a new game begins.
CLS
ECHO.
ECHO    You step off the night bus with a backpack of blank discs, a
ECHO    borrowed laptop and a debt of 5500 credits to a loan shark who
ECHO    does not like waiting.
ECHO.
ECHO    Word on the street is that people will pay good money for a
ECHO    clean install. Find out what sells where, stay one step ahead
ECHO    of the hackers, and get that debt paid.
ECHO.
ECHO    Good luck, trader.
ECHO.
PAUSE
