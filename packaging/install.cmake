# What `cmake --install` (and so `make install` and the package) puts where.
#
# The program and its launcher go to KORVANTE_BINDIR: games under the prefix
# /usr, as Debian keeps its games, bin under any other prefix. The KEEP tree every
# game directory starts from goes to share/korvante/KEEP; the launcher finds it
# from its own place, so an installed tree can be moved as a whole.
include(GNUInstallDirs)
set(KORVANTE_BINDIR "" CACHE STRING
    "Where the program goes, under the prefix or absolute (empty: games for the prefix /usr, else bin)")
if(KORVANTE_BINDIR)
    set(KORVANTE_INSTALL_BINDIR ${KORVANTE_BINDIR})
elseif(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(KORVANTE_INSTALL_BINDIR games)
else()
    set(KORVANTE_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
endif()
set(KORVANTE_INSTALL_KEEPDIR ${CMAKE_INSTALL_DATADIR}/korvante)
foreach(dir BINDIR KEEPDIR)
    if(IS_ABSOLUTE ${KORVANTE_INSTALL_${dir}})
        set(KORVANTE_FULL_${dir} ${KORVANTE_INSTALL_${dir}})
    else()
        set(KORVANTE_FULL_${dir} ${CMAKE_INSTALL_PREFIX}/${KORVANTE_INSTALL_${dir}})
    endif()
endforeach()
file(RELATIVE_PATH KORVANTE_KEEP_FROM_BINDIR ${KORVANTE_FULL_BINDIR} ${KORVANTE_FULL_KEEPDIR}/KEEP)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The man page gzipped as Debian wants it, with no name or time in the gzip
# header. The launcher's page is a link to the program's.
find_program(GZIP gzip REQUIRED)
function(korvante_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND ${GZIP} -9 -n -c ${source} > ${output}
        DEPENDS ${source} VERBATIM)
endfunction()
korvante_gzip(${CMAKE_SOURCE_DIR}/doc/korvante.6 ${CMAKE_BINARY_DIR}/korvante.6.gz)
add_custom_target(korvante_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/korvante.6.gz)
file(CREATE_LINK korvante.6.gz ${CMAKE_BINARY_DIR}/korvante-start.6.gz SYMBOLIC)

configure_file(${CMAKE_SOURCE_DIR}/data/korvante-start.in ${CMAKE_BINARY_DIR}/korvante-start @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/korvante.desktop.in ${CMAKE_BINARY_DIR}/korvante.desktop @ONLY)

install(TARGETS korvante RUNTIME DESTINATION ${KORVANTE_INSTALL_BINDIR})
# A stripping install (the package's) strips as Debian does: the tool chain's
# .comment goes too.
if(IS_ABSOLUTE ${KORVANTE_INSTALL_BINDIR})
    set(KORVANTE_INSTALLED_PROGRAM "\$ENV{DESTDIR}${KORVANTE_INSTALL_BINDIR}/korvante")
else()
    set(KORVANTE_INSTALLED_PROGRAM "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KORVANTE_INSTALL_BINDIR}/korvante")
endif()
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"${KORVANTE_INSTALLED_PROGRAM}\" COMMAND_ERROR_IS_FATAL ANY)
endif()")
install(PROGRAMS ${CMAKE_BINARY_DIR}/korvante-start DESTINATION ${KORVANTE_INSTALL_BINDIR})
# Whatever the checkout's umask made of the tree, it installs as 644 files.
install(DIRECTORY data/KEEP DESTINATION ${KORVANTE_INSTALL_KEEPDIR}
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${CMAKE_BINARY_DIR}/korvante.6.gz ${CMAKE_BINARY_DIR}/korvante-start.6.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_BINARY_DIR}/korvante.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/korvante.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
    RENAME org.example.korvante.metainfo.xml)
# The player's README; a distribution's package adds its own copyright and
# changelog beside it.
install(FILES doc/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The icon as drawn, and the PNGs menus without SVG take, rendered from it at
# the theme's sizes by rsvg-convert. AUTO renders them when rsvg-convert is
# there; ON (a distribution's package) requires it.
set(KORVANTE_PNG_ICONS AUTO CACHE STRING "Render the PNG icons from the SVG: ON, OFF or AUTO (when rsvg-convert is found)")
set(KORVANTE_ICON ${CMAKE_SOURCE_DIR}/data/icons/korvante.svg)
install(FILES ${KORVANTE_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
if(KORVANTE_PNG_ICONS)
    find_program(RSVG_CONVERT rsvg-convert)
    if(NOT RSVG_CONVERT AND NOT KORVANTE_PNG_ICONS STREQUAL "AUTO")
        message(FATAL_ERROR "rsvg-convert (librsvg2-bin) is needed for the PNG icons")
    endif()
endif()
if(KORVANTE_PNG_ICONS AND RSVG_CONVERT)
    set(pngs "")
    foreach(size 16 32 48 64 128 256)
        set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/korvante.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
            COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${KORVANTE_ICON}
            DEPENDS ${KORVANTE_ICON} VERBATIM)
        list(APPEND pngs ${png})
        install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(korvante_icons ALL DEPENDS ${pngs})
    add_dependencies(korvante_docs korvante_icons)
elseif(KORVANTE_PNG_ICONS)
    message(STATUS "rsvg-convert not found: only the scalable icon is installed")
endif()
