#pragma once
// A test fails on any warning of the painter ("QPainter::begin: A paint
// device can only be painted by one painter at a time."): a widget painted
// outside its paint event, or by two painters at once, draws garbage and
// fills the terminal of whoever runs the program.

namespace nuvra_tests {

// Called by the entry of a widget test program once its application
// exists: from the first event of the first test function on, such a
// warning fails the test function that is running (after Qt Test has
// logged it); one outside any test function stops the program.
void surveillerPeintres();

} // namespace nuvra_tests
