# kit_man_page(<program>): installs man/<program>.1 into man1, with the text
# it shares with another page read in, compressed where gzip is found.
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
    # A page that shares text with another (".so man/<file>") is put
    # together first, so that what is installed stands alone.
    file(STRINGS ${page} shared REGEX "^\\.so ")
    if(shared)
        set(sources ${page})
        foreach(line IN LISTS shared)
            string(REGEX REPLACE "^\\.so " "" file "${line}")
            list(APPEND sources ${PROJECT_SOURCE_DIR}/${file})
        endforeach()
        set(whole ${PROJECT_BINARY_DIR}/man/${program}.1)
        add_custom_command(OUTPUT ${whole}
            COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DIN=${page} -DOUT=${whole}
                    -P ${PROJECT_SOURCE_DIR}/packaging/inline-page.cmake
            DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/packaging/inline-page.cmake
            COMMENT "Putting together the ${program}(1) man page"
            VERBATIM)
        set(page ${whole})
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
    elseif(shared)
        add_custom_target(${program}_man_page ALL DEPENDS ${page})
    endif()
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
