//-----------------------------------------------------------------------------
// Principal-axis vector quantizer.
//
// Reduces a set of weighted vectors of one fixed dimension to at most a
// requested number of representatives: all vectors start in one node; the
// node with the largest weighted squared error is repeatedly ordered along its
// principal axis and cut at its weighted median; each final node's weighted
// centre becomes one output vector.
//
// The arithmetic is fixed so the output is the same on every machine: sums,
// products and differences are carried in double in the order given, and a
// value is rounded to float only where it is stored as a float.
//-----------------------------------------------------------------------------
#ifndef _HUEBAKE_QUANTVECTOR_H_
#define _HUEBAKE_QUANTVECTOR_H_

/// A weighted vector; its element storage belongs to the caller. The two
/// 4-byte fields sit side by side so a record is 16 bytes with 8-byte
/// pointers (a bitmap's samples are over a million of them).
struct quantVector
{
   int    numDim;   ///< components; the same for every vector of one call
   float  weight;   ///< how many samples the vector stands for
   float *pElem;    ///< numDim components
};

/// Reduces in_pVectors to at most io_rNumOutputVectors (>= 1) representatives
/// written to out_pOutputVectors (numDim and pElem set by the caller); on
/// return io_rNumOutputVectors holds the number produced. With no more inputs
/// than outputs the inputs are copied unchanged, in order. Returns 0.
/// Not re-entrant.
int quantizeVectors(const quantVector *in_pVectors,
                    int                in_numInputVectors,
                    quantVector       *out_pOutputVectors,
                    int               &io_rNumOutputVectors);

/// The same reduction, step by step as plainly as it can be written: slow,
/// and the reference the fast one is checked against. Same bits out.
int quantizeVectorsPlain(const quantVector *in_pVectors,
                         int                in_numInputVectors,
                         quantVector       *out_pOutputVectors,
                         int               &io_rNumOutputVectors);

/// quantizeVectors for n (at most 2^21) inputs of weight 1 whose components
/// are bytes times scale, given by their bytes instead of as vectors:
/// writeCodes(source, codes) writes n codes, input i's component k in bits
/// 8k to 8k + 7 of codes[i]. Same bits out as quantizeVectors on the vectors.
/// False, with nothing written, when the inputs are not of that kind (more
/// than 2^21 of them, no more than the outputs, more than four components),
/// and quantizeVectors is then the way.
bool quantizeSampleCodes(int n, int d, float scale, void (*writeCodes)(const void *source, unsigned *codes),
                         const void *source, quantVector *out_pOutputVectors, int &io_rNumOutputVectors);

/// Test seams of quantizeVectors, both off by default. alwaysOrdered sums
/// every node's spread in the node's own order instead of first checking
/// whether the order can change the stored result; noRuns keeps inputs with
/// few distinct vectors on the entry-by-entry road.
void setQuantizerTestOptions(bool alwaysOrdered, bool noRuns);

#endif // _HUEBAKE_QUANTVECTOR_H_
