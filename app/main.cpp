#include "app/quorvex.h"

// Arguments are ignored: the demo has no settings on its command line.
int main() { return app::quorvex_main(); }
