#include "spanlist.h"

int main(int argc, char** argv) {
    return spanlist::run(spanlist::labelled, spanlist::arguments(argc, argv), stdout, stderr);
}
