// kaocgtool: the command-line companion of the face editor.
#include <string>
#include <vector>

#include "tools/kaocgtool/Command.h"

int main(int argc, char** argv) { return kaocgtool::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc)); }
