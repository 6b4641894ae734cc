/*
 * Runs the tool on argv minus the program name, exiting with its status.
 */
#include "tools/mmsservice_call/mmsservice_call.h"

#include <iostream>

int main(int argc, char** argv)
{
    return zelvora::tools::RunMmsServiceCall({ argv + 1, argv + argc }, std::cout, std::cerr);
}
