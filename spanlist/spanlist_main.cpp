#include "spanlist.h"

int main(int argc, char** argv) {
    return spanlist::run(spanlist::plain, spanlist::arguments(argc, argv), stdout, stderr);
}
