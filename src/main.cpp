#include <string>
#include <vector>

#include "app/entry.h"

int main(int argc, char** argv) {
  return kestrova::RunEntry(std::vector<std::string>(argv + 1, argv + argc));
}
