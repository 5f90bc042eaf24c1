#pragma once

// Fills the derived-class matrix from the records: bit (A x 236 + B) is set
// when A and B are registered and B is A or one of A's bases. Run at the
// end of the class registrations.
void BuildDerivedClassMatrix();
