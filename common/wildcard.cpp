// Windows shells pass a wildcard on as typed, while the programs count
// their arguments after expansion, as a POSIX shell hands them over. This
// makes the MinGW runtime expand each pattern before main, in its place; a
// pattern that matches nothing stays as it was typed.
extern "C" {
int _dowildcard = -1;
}
