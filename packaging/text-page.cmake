# cmake -DGROFF=<groff> -DIN=<page> -DOUT=<page.txt> -P text-page.cmake
# A man page as plain ASCII text with CR LF line ends, for the Windows ZIP.
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou -rLL=78n ${IN}
    OUTPUT_VARIABLE text ERROR_VARIABLE why RESULT_VARIABLE failed)
if(failed OR why)
    message(FATAL_ERROR "groff failed on ${IN}: ${why}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
