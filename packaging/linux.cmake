# What `cmake --install` and the .deb put where on Linux: the launcher entry, the icons, the
# software centres' description, the manual pages, the copyright and the changelog.

# A stripped install (the package's) drops the compiler's notes as well, as Debian's own
# packages do.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/velmor\" COMMAND_ERROR_IS_FATAL ANY)
    endif()")

install(FILES packaging/${VELMOR_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/icons/velmor.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS VELMOR_ICON_SIZES)
    install(FILES packaging/icons/velmor-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME velmor.png)
endforeach()
configure_file(packaging/${VELMOR_ID}.metainfo.xml.in ${VELMOR_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${VELMOR_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# A YYYY-MM-DD date as a Debian changelog writes it: "Tue, 15 Dec 2026 12:00:00 +0000". The
# weekday comes from Sakamoto's rule.
function(velmor_changelog_date iso result)
    string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" matched "${iso}")
    if(NOT matched)
        message(FATAL_ERROR "not a YYYY-MM-DD date: ${iso}")
    endif()
    math(EXPR year "${CMAKE_MATCH_1}")
    math(EXPR month "${CMAKE_MATCH_2} - 1")
    math(EXPR day "${CMAKE_MATCH_3}")
    set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
    set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    set(weekday_names Sun Mon Tue Wed Thu Fri Sat)
    list(GET month_offsets ${month} offset)
    list(GET month_names ${month} month_name)
    set(y ${year})
    if(month LESS 2)
        math(EXPR y "${year} - 1")
    endif()
    math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
    list(GET weekday_names ${weekday} weekday_name)
    set(${result} "${weekday_name}, ${day} ${month_name} ${year} 12:00:00 +0000" PARENT_SCOPE)
endfunction()
velmor_changelog_date(${VELMOR_RELEASE_DATE} VELMOR_CHANGELOG_DATE)
configure_file(packaging/changelog.in changelog @ONLY)
configure_file(packaging/velmor.1.in velmor.1 @ONLY)
configure_file(packaging/velmor.fr.1.in velmor.fr.1 @ONLY)

# The changelog and the manual pages, French and English, compressed as Debian ships them.
set(docs ${CMAKE_CURRENT_BINARY_DIR}/docs)
set(compressed)
foreach(doc IN ITEMS changelog|changelog velmor.1|man/velmor.1 velmor.fr.1|man/fr/velmor.1)
    string(REPLACE "|" ";" doc "${doc}")
    list(GET doc 0 source)
    list(GET doc 1 target)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${source})
    add_custom_command(OUTPUT ${docs}/${target}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${docs}/${target}
        COMMAND gzip -9nf ${docs}/${target}
        DEPENDS ${source} VERBATIM)
    list(APPEND compressed ${docs}/${target}.gz)
endforeach()
# Made with the program, so that installing after building the editor alone finds them.
add_custom_target(velmor_docs DEPENDS ${compressed})
add_dependencies(velmor velmor_docs)
install(FILES ${docs}/man/velmor.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${docs}/man/fr/velmor.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/fr/man1)
install(FILES packaging/copyright ${docs}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The lintian remarks that do not apply, each with its reason.
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME velmor)
