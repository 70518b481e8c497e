# cmake -DIN=<file> -DOUT=<file> -P crlf.cmake
# A text file with CR LF line ends, for the Windows ZIP: Notepad before
# Windows 10 shows a file of bare line feeds as one line.
file(READ ${IN} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
file(WRITE ${OUT} "${text}")
