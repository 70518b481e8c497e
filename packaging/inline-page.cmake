# cmake -DROOT=<source dir> -DIN=<page> -DOUT=<page> -P inline-page.cmake
# A man page whose ".so <file>" lines (a file named from the source tree's
# root, the text two pages share) are replaced by that file: the installed
# page stands alone, as man, gzip and the ZIP's text pages need it.
file(READ ${IN} page)
string(REGEX MATCHALL "(^|\n)\\.so [^\n]+" includes "${page}")
foreach(line IN LISTS includes)
    string(REGEX REPLACE "^\n?\\.so " "" shared "${line}")
    if(NOT EXISTS ${ROOT}/${shared})
        message(FATAL_ERROR "${IN} reads ${shared}, which is not in ${ROOT}")
    endif()
    file(READ ${ROOT}/${shared} text)
    string(REGEX REPLACE "^\n" "" line "${line}")
    string(REPLACE "${line}\n" "${text}" page "${page}")
endforeach()
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
file(WRITE ${OUT} "${page}")
