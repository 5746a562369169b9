/*
 * Fills in the PseudoTerminal interface on Windows: Available answers false, constructing one
 * anyway fails the test, and the remaining calls do nothing or return empty output.
 */
#include "support/pseudo_terminal.h"

#include <gtest/gtest.h>

namespace kestrova::testing {

bool PseudoTerminal::Available() { return false; }

PseudoTerminal::PseudoTerminal() { ADD_FAILURE() << "this system has no pseudo-terminals"; }

PseudoTerminal::~PseudoTerminal() = default;

void PseudoTerminal::CloseFollower() {}

std::string PseudoTerminal::ReadToEnd(std::chrono::seconds /*timeout*/) { return {}; }

void PseudoTerminal::collect(std::stop_token /*stop*/) {}

}  // namespace kestrova::testing
