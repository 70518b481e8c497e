# kit_man_page(<program>): installs man/<program>.1 into man1, compressed
# where gzip is found.
# Debian wants the pages compressed, without a name or time stamp in the
# gzip header so that two builds give the same package.
# For Windows the page goes into the ZIP's man folder as plain text instead.
if(WIN32)
    find_program(KIT_GROFF groff REQUIRED)
else()
    find_program(KIT_GZIP gzip)
endif()

function(kit_man_page program)
    set(page ${PROJECT_SOURCE_DIR}/man/${program}.1)
    if(NOT EXISTS ${page})
        message(FATAL_ERROR "${program} has no man page: write man/${program}.1")
    endif()
    # A page stands alone, so that `man -l` renders it whole from any
    # directory: no ".so", which groff reads from the current directory.
    file(STRINGS ${page} reads REGEX "^\\.so ")
    if(reads)
        message(FATAL_ERROR "man/${program}.1 reads another file (${reads}): put its text into the page")
    endif()
    if(WIN32)
        set(text ${PROJECT_BINARY_DIR}/man/${program}.txt)
        add_custom_command(OUTPUT ${text}
            COMMAND ${CMAKE_COMMAND} -DGROFF=${KIT_GROFF} -DIN=${page} -DOUT=${text}
                    -P ${PROJECT_SOURCE_DIR}/packaging/text-page.cmake
            DEPENDS ${page} ${PROJECT_SOURCE_DIR}/packaging/text-page.cmake
            COMMENT "Rendering the ${program}(1) man page as text"
            VERBATIM)
        add_custom_target(${program}_man_page ALL DEPENDS ${text})
        install(FILES ${text} DESTINATION man)
        return()
    endif()
    if(KIT_GZIP)
        set(packed ${PROJECT_BINARY_DIR}/man1/${program}.1.gz)
        add_custom_command(OUTPUT ${packed}
            COMMAND ${CMAKE_COMMAND} -DGZIP=${KIT_GZIP} -DIN=${page} -DOUT=${packed}
                    -P ${PROJECT_SOURCE_DIR}/packaging/gzip.cmake
            DEPENDS ${page} ${PROJECT_SOURCE_DIR}/packaging/gzip.cmake
            COMMENT "Compressing the ${program}(1) man page"
            VERBATIM)
        add_custom_target(${program}_man_page ALL DEPENDS ${packed})
        set(page ${packed})
    endif()
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# kit_man_pages_share(<program> <program>): two pages that say one text
# each hold it between the lines ".\" shared text begins..." and
# ".\" shared text ends"; it must be the same in both.
function(kit_man_pages_share a b)
    foreach(program IN ITEMS ${a} ${b})
        file(READ ${PROJECT_SOURCE_DIR}/man/${program}.1 page)
        string(REGEX MATCH "\n[^\n]*shared text begins[^\n]*\n(.*)\n[^\n]*shared text ends\n" found "${page}")
        if(NOT found)
            message(FATAL_ERROR "man/${program}.1 has no text it shares with the page of ${a} or ${b}")
        endif()
        set(shared_${program} "${CMAKE_MATCH_1}")
    endforeach()
    if(NOT shared_${a} STREQUAL shared_${b})
        message(FATAL_ERROR "man/${a}.1 and man/${b}.1 differ in the text they share: make it the same in both")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${PROJECT_SOURCE_DIR}/man/${a}.1 ${PROJECT_SOURCE_DIR}/man/${b}.1)
endfunction()
