//-----------------------------------------------------------------------------
// The principal axis of a node: the dominant eigenvector of its covariance
// matrix by a fixed number of power-iteration steps, the same arithmetic on
// every machine. Shared by every road.
//-----------------------------------------------------------------------------
#ifndef _HUEBAKE_POWERITERATION_H_
#define _HUEBAKE_POWERITERATION_H_

namespace quantizer
{

// Power-iteration steps; there is no convergence test.
const int csm_powerIterations = 100;

/// Dominant eigenvector of the dimension by dimension matrix (row-major), of
/// unit length, into out; t1 and t2 are scratch of dimension floats each.
void calcPrincipleEigenVector(const float *matrix, float *out, int dimension, float *t1, float *t2);

} // namespace quantizer

#endif // _HUEBAKE_POWERITERATION_H_
