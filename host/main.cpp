// Program entry. Until the frame loop lands, this only reports the ROM set it was built with.
#include <cstdio>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    fprintf(stderr, "[halvorn] the frame loop is not built yet\n");
    return 0;
}
