/*
 * Runs the labelled span-list maker on the process's own streams.
 */
#include <cstdio>

#include "arguments.h"
#include "spanlist.h"

int main(int argc, char** argv) { return spanlist::run(spanlist::labelled, kit::arguments(argc, argv), stdout, stderr); }
