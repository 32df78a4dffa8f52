#include "driver/run_driver.h"

int main(int argc, char** argv) { runConverter(argc, argv); }
