#pragma once

// Expected console text, piece by piece. The labels are written out with
// their padding, so that the value column is checked, not recomputed.

#include <array>
#include <string>

namespace listing {

inline const std::string usage = "sidereel <fds-file> [-o [base directory]]\n\t-o\toutput fds files\n\n";
inline const std::string done = "End of FDS Disk Set\nSuccess!\n";
// The end of a run that gave writing files out up.
inline const std::string given_up = "End of FDS Disk Set\n";

inline std::string disk(int n, const std::string& body = "") {
    return "Disk " + std::to_string(n) + ":\n" + body + "End of disk\n\n\n\n";
}

// The eleven values of a disk header as printed, top to bottom.
// clang-format off
inline std::string header(const std::array<std::string, 11>& v) {
    return "Header:\n"
           "10-Byte Check:                 " + v[0] + "\n"
           "Manufacture Code:              " + v[1] + "\n"
           "Game Name:                     " + v[2] + "\n"
           "Game Version Number:           " + v[3] + "\n"
           "Side Number:                   " + v[4] + "\n"
           "Disk Number:                   " + v[5] + "\n"
           "Err. 9:                        " + v[6] + "\n"
           "Err. 10:                       " + v[7] + "\n"
           "Boot Read File Code:           " + v[8] + "\n"
           "Manufacture Permit Date (?):   " + v[9] + "\n"
           "Create Date:                   " + v[10] + "\n"
           "End of block\n\n";
}
// clang-format on

// The listing of fixture::disk_header() with its defaults.
inline const std::string plain_header =
    header({"$A4 $53 $52 $4C $20 $01 $00 $00 $00 $00 ", "$A4", "SRL ", "$01", "Side A", "$00", "$00", "$00", "$0F",
            "2-21 in the year of Showa 61", "11-27 in the year of Showa 62"});

inline std::string amount(const std::string& count) {
    return "File amount block:\nNumber of files:               " + count + "\nEnd of block\n\n";
}

// The six values of a file header as printed.
// clang-format off
inline std::string file_header(const std::array<std::string, 6>& v) {
    return "File Number:                   " + v[0] + "\n"
           "File ID Code:                  " + v[1] + "\n"
           "Filename:                      " + v[2] + "\n"
           "File (Memory) Address:         " + v[3] + "\n"
           "File Size:                     " + v[4] + "\n"
           "File Kind:                     " + v[5] + "\n"
           "End of block\n\n";
}
// clang-format on

// A file data block: its name line, what the write-out printed, its end.
inline std::string file(const std::string& name, const std::string& writeout = "") {
    return "File " + name + "\n" + writeout + "End of file\n\n";
}

inline std::string written(int side, const std::string& file_name) {
    return "Printing file from disk " + std::to_string(side) + "...\nFile write to " + file_name + " successful!\n";
}

}  // namespace listing
