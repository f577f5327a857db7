//===- main.cpp - The mirzel command line --------------------------------===//

#include "driver/MirzelMain.h"

int main(int argc, char **argv) { return mirzel::mirzelMain(argc, argv); }
