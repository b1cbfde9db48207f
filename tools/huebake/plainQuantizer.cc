//-----------------------------------------------------------------------------
// The plain principal-axis quantizer: top-down splitting of one shared array
// of (vector, key) pairs, each step written as directly as it can be. Nodes
// are contiguous ranges of that array; only the node being split is
// reordered, and the input vectors are never copied.
//
// The fast quantizer (vectorQuantizer.cc) must give the same bits; this one
// stays as the reference it is checked against, and huebake runs it when
// HUEBAKE_PLAIN is set in the environment.
//-----------------------------------------------------------------------------
#include <cmath>
#include "platform/platform.h"
#include "huebake/quantVector.h"

namespace
{

/// One input vector's place in the shared sort array.
struct _sortVector
{
   const quantVector *pQVector;   ///< the input vector
   float              sortKey;    ///< projection on its node's principal axis
};

/// One node of the split table: a contiguous range of the sort array.
struct _quantTableEntry
{
   int          numVectors  = 0;        ///< vectors in the node
   float        totalWeight = 0.0f;     ///< their weights summed in float, range order
   float        standardDev = -1.0f;    ///< cached criterion; negative means not computed
   _sortVector *pVectors    = nullptr;  ///< first entry of the range
};

// Criteria at or below this mean a node has no spread left.
const float csm_minCriterion = 1e-10f;

// Power-iteration steps; there is no convergence test.
const int csm_powerIterations = 100;

//-----------------------------------------------------------------------------
// Kernels: every loop that visits each vector of a node. Sums stay in double;
// only the final store rounds to float.
//-----------------------------------------------------------------------------

// Weighted centre of n vectors of dimension d, written to out. One pass over
// the vectors keeps a running sum per component; each sum still grows in
// range order.
void asmCalcCenterOfMass(const _sortVector *v, int n, int d, double totalWeight, float *out)
{
   const double recip = 1.0 / totalWeight;
   double *sum = static_cast<double *>(dMalloc(sizeof(double) * d));
   for (int k = 0; k < d; k++)
      sum[k] = 0.0;
   for (int i = 0; i < n; i++)
   {
      const quantVector *q = v[i].pQVector;
      for (int k = 0; k < d; k++)
         sum[k] += double(q->weight) * double(q->pElem[k]);
   }
   for (int k = 0; k < d; k++)
      out[k] = float(sum[k] * recip);
   dFree(sum);
}

// Weighted sum of squared distances from the centre; per vector the component
// terms are summed first, then added to the total.
double asmGetStandardDev(const _sortVector *v, int n, int d, const float *centre)
{
   double total = 0.0;
   for (int i = 0; i < n; i++)
   {
      const quantVector *q = v[i].pQVector;
      double perVector = 0.0;
      for (int k = 0; k < d; k++)
      {
         double diff = double(q->pElem[k]) - double(centre[k]);
         perVector += double(q->weight) * (diff * diff);
      }
      total += perVector;
   }
   return total;
}

// Upper triangle (j <= i) of the weighted covariance, divided by totalWeight.
// One pass over the vectors keeps a running sum per entry, each growing in
// range order.
void asmCalcCovarMatrix(const _sortVector *v, int n, int d, const float *centre, double totalWeight,
                        float *matrix)
{
   double *sum  = static_cast<double *>(dMalloc(sizeof(double) * d * d));
   double *diff = static_cast<double *>(dMalloc(sizeof(double) * d));
   for (int e = 0; e < d * d; e++)
      sum[e] = 0.0;
   for (int s = 0; s < n; s++)
   {
      const quantVector *q = v[s].pQVector;
      for (int k = 0; k < d; k++)
         diff[k] = double(q->pElem[k]) - double(centre[k]);
      for (int i = 0; i < d; i++)
         for (int j = 0; j <= i; j++)
            sum[j * d + i] += double(q->weight) * diff[i] * diff[j];
   }
   for (int i = 0; i < d; i++)
      for (int j = 0; j <= i; j++)
         matrix[j * d + i] = float(sum[j * d + i] / totalWeight);
   dFree(diff);
   dFree(sum);
}

//-----------------------------------------------------------------------------
// Node operations
//-----------------------------------------------------------------------------

int nodeDim(const _quantTableEntry &entry)
{
   return entry.pVectors[0].pQVector->numDim;
}

// Makes entry the node of the n sort entries starting at vectors.
void createQuantTableEntry(_quantTableEntry &entry, _sortVector *vectors, int n)
{
   entry.numVectors = n;
   entry.pVectors   = vectors;
   float total = 0.0f;
   for (int i = 0; i < n; i++)
      total += vectors[i].pQVector->weight;
   entry.totalWeight = total;
   entry.standardDev = -1.0f;
}

void calculateCenterOfMass(const _quantTableEntry &entry, float *out)
{
   const int d = nodeDim(entry);
   for (int k = 0; k < d; k++)
      out[k] = 0.0f;
   asmCalcCenterOfMass(entry.pVectors, entry.numVectors, d, entry.totalWeight, out);
}

// Weighted mean squared distance of the node's vectors from their centre.
float getStandardDeviation(const _quantTableEntry &entry)
{
   if (entry.numVectors == 1)
      return 0.0f;
   const int d = nodeDim(entry);
   float *centre = static_cast<float *>(dMalloc(sizeof(float) * d));
   calculateCenterOfMass(entry, centre);
   double sum = asmGetStandardDev(entry.pVectors, entry.numVectors, d, centre);
   dFree(centre);
   return float(sum / double(entry.totalWeight));
}

// Full d by d weighted covariance matrix, row-major.
void calcCovarMatrix(const _quantTableEntry &entry, float *matrix)
{
   const int d = nodeDim(entry);
   float *centre = static_cast<float *>(dMalloc(sizeof(float) * d));
   calculateCenterOfMass(entry, centre);
   asmCalcCovarMatrix(entry.pVectors, entry.numVectors, d, centre, entry.totalWeight, matrix);
   dFree(centre);
   for (int i = 0; i < d; i++)
      for (int j = 0; j < i; j++)
         matrix[i * d + j] = matrix[j * d + i];
}

// out = matrix x in; returns the component of largest magnitude, sign kept
// (the first of equal magnitudes), or 0 for the zero vector.
float multiplyAndFindLargest(const float *matrix, const float *in, float *out, int d)
{
   float m = 0.0f;
   for (int i = 0; i < d; i++)
   {
      double sum = 0.0;
      for (int j = 0; j < d; j++)
         sum += double(in[j]) * double(matrix[i * d + j]);
      out[i] = float(sum);
      if (std::fabs(out[i]) > std::fabs(m))
         m = out[i];
   }
   return m;
}

// Dominant eigenvector by power iteration from (100, 99, 98, ...). When the
// start vector lies in the matrix's null space the iteration restarts from
// the unit vectors in turn; if every product is zero (no spread at all), the
// normalised start vector is the answer.
void calcPrincipleEigenVector(const float *matrix, float *out, int dimension)
{
   const int d = dimension;
   float *t1 = static_cast<float *>(dMalloc(sizeof(float) * d));
   float *t2 = static_cast<float *>(dMalloc(sizeof(float) * d));
   for (int i = 0; i < d; i++)
      t1[i] = 100.0f - float(i);

   float m = multiplyAndFindLargest(matrix, t1, t2, d);
   for (int e = 0; m == 0.0f && e < d; e++)
   {
      float *unit = out;   // out serves as scratch for the unit vector
      for (int i = 0; i < d; i++)
         unit[i] = i == e ? 1.0f : 0.0f;
      m = multiplyAndFindLargest(matrix, unit, t2, d);
   }

   if (m != 0.0f)
   {
      for (int step = 0; step < csm_powerIterations; step++)
      {
         if (step > 0)
         {
            m = multiplyAndFindLargest(matrix, t1, t2, d);
            // A later product can only vanish by underflow; keep the last direction.
            if (m == 0.0f)
               break;
         }
         for (int i = 0; i < d; i++)
            t1[i] = float(double(t2[i]) / double(m));
      }
   }

   double sumSq = 0.0;
   for (int i = 0; i < d; i++)
      sumSq += double(t1[i]) * double(t1[i]);
   const float length = float(std::sqrt(sumSq));
   for (int i = 0; i < d; i++)
      out[i] = float(double(t1[i]) / double(length));
   dFree(t1);
   dFree(t2);
}

// Each entry's key is the projection of its raw (uncentred) vector on the axis.
void formDotProductKey(_quantTableEntry &entry, const float *eigenVector)
{
   const int d = nodeDim(entry);
   for (int i = 0; i < entry.numVectors; i++)
   {
      const float *v = entry.pVectors[i].pQVector->pElem;
      double sum = 0.0;
      for (int k = 0; k < d; k++)
         sum += double(eigenVector[k]) * double(v[k]);
      entry.pVectors[i].sortKey = float(sum);
   }
}

// Ascending by key; equal keys (and keys that are not numbers, placed last)
// fall back to the input order, so the result does not depend on the sort.
int comparVector(const void *a, const void *b)
{
   const _sortVector *sa = static_cast<const _sortVector *>(a);
   const _sortVector *sb = static_cast<const _sortVector *>(b);
   const bool nanA = std::isnan(sa->sortKey), nanB = std::isnan(sb->sortKey);
   if (nanA != nanB)
      return nanA ? 1 : -1;
   if (!nanA)
   {
      if (sa->sortKey < sb->sortKey)
         return -1;
      if (sa->sortKey > sb->sortKey)
         return 1;
   }
   if (sa->pQVector < sb->pQVector)
      return -1;
   return sa->pQVector > sb->pQVector ? 1 : 0;
}

// Orders the node along its principal axis; a two-vector node keeps its order.
void sortQuantEntry(_quantTableEntry &entry)
{
   if (entry.numVectors == 2)
      return;
   const int d = nodeDim(entry);
   float *matrix = static_cast<float *>(dMalloc(sizeof(float) * d * d));
   float *axis   = static_cast<float *>(dMalloc(sizeof(float) * d));
   calcCovarMatrix(entry, matrix);
   calcPrincipleEigenVector(matrix, axis, d);
   formDotProductKey(entry, axis);
   dQsort(entry.pVectors, entry.numVectors, sizeof(_sortVector), comparVector);
   dFree(axis);
   dFree(matrix);
}

// Cuts a sorted node at its weighted median; the vector at which half the
// weight is reached stays in the first half, and the second half always gets
// at least one vector.
void splitQuantEntry(_quantTableEntry &first, _quantTableEntry &second)
{
   const double half = double(first.totalWeight) * 0.5;
   const int    n    = first.numVectors;
   _sortVector *base = first.pVectors;

   double running = 0.0;
   int split = 0;
   while (split < n)
   {
      running += double(base[split].pQVector->weight);
      split++;
      if (running >= half)
         break;
   }
   if (split == n)
      split--;

   createQuantTableEntry(second, base + split, n - split);
   createQuantTableEntry(first, base, split);
}

} // namespace

//-----------------------------------------------------------------------------
// quantizeVectorsPlain
//-----------------------------------------------------------------------------
int quantizeVectorsPlain(const quantVector *in_pVectors, int in_numInputVectors, quantVector *out_pOutputVectors,
                    int &io_rNumOutputVectors)
{
   if (in_numInputVectors <= io_rNumOutputVectors)
   {
      for (int i = 0; i < in_numInputVectors; i++)
      {
         out_pOutputVectors[i].numDim = in_pVectors[i].numDim;
         for (int k = 0; k < in_pVectors[i].numDim; k++)
            out_pOutputVectors[i].pElem[k] = in_pVectors[i].pElem[k];
         out_pOutputVectors[i].weight = in_pVectors[i].weight;
      }
      io_rNumOutputVectors = in_numInputVectors;
      return 0;
   }

   const int maxNodes = io_rNumOutputVectors;
   _quantTableEntry *table = static_cast<_quantTableEntry *>(dMalloc(sizeof(_quantTableEntry) * maxNodes));
   for (int i = 0; i < maxNodes; i++)
      new (&table[i]) _quantTableEntry();
   _sortVector *sorted = static_cast<_sortVector *>(dMalloc(sizeof(_sortVector) * in_numInputVectors));
   for (int i = 0; i < in_numInputVectors; i++)
   {
      sorted[i].pQVector = &in_pVectors[i];
      sorted[i].sortKey  = 0.0f;
   }

   createQuantTableEntry(table[0], sorted, in_numInputVectors);
   int inUse = 1;
   while (inUse < maxNodes)
   {
      int   chosen = -1;
      float best   = -1.0f;
      for (int i = 0; i < inUse; i++)
      {
         if (table[i].standardDev < 0.0f)
            table[i].standardDev = float(double(getStandardDeviation(table[i])) * double(table[i].totalWeight));
         if (table[i].standardDev > best)
         {
            best   = table[i].standardDev;
            chosen = i;
         }
      }
      if (best <= csm_minCriterion)
         break;
      sortQuantEntry(table[chosen]);
      splitQuantEntry(table[chosen], table[inUse]);
      inUse++;
   }

   io_rNumOutputVectors = inUse;
   for (int i = 0; i < inUse; i++)
   {
      calculateCenterOfMass(table[i], out_pOutputVectors[i].pElem);
      out_pOutputVectors[i].weight = table[i].totalWeight;
   }

   dFree(sorted);
   dFree(table);
   return 0;
}
