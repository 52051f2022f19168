# `make package`: a Debian package of the installed tree (see the README). The
# package's version is the project's; its dependencies come from the shared
# libraries the program links (dpkg-shlibdeps).
set(KORVANTE_MAINTAINER "the Korvante authors <korvante@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvante)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KORVANTE_MAINTAINER})
# The package holds what the build was configured to install (scripts/package.sh
# configures the prefix /usr), so the desktop entry names the program it ships.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "trading game for the terminal")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KORVANTE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The extended description; CPack puts the summary before it and indents it as
# the control file wants.
set(CPACK_PACKAGE_DESCRIPTION "Korvante is a single-player trading game. You are a street trader of Linux
distros in the year 2084, with a street name, a little money and a large
debt. It runs in an 80 x 25 character-cell window with a menu bar, buttons,
lists and dialogs.

korvante-start, or the desktop menu, plays in the player's own game
directory, seeded the first time from the KEEP tree in
/usr/share/korvante/KEEP; see korvante(6).")

include(CPack)
