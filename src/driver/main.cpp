/*
 * Passes the command line to runConverter, which ends the process itself.
 */
#include "driver/run_driver.h"

int main(int argc, char** argv) { nl2veldran::runConverter(argc, argv); }
