//-----------------------------------------------------------------------------
// Adding one term to a running sum many times over, with the result of doing
// it one addition at a time in round-to-nearest-even arithmetic, but in time
// that grows with the number of binades the sum crosses rather than with the
// count.
//
// Within one binade [2^e, 2^(e+1)) every sum lies on the grid of that
// binade's spacing u, so an addition whose exact result stays inside the
// binade advances the sum by the term rounded to the grid. That step is the
// same for every addition once the first one has been made (a term exactly
// half-way between grid points rounds to even, which settles after one
// step), so the sum moves in equal steps until an exact result would leave
// the binade; the additions near an edge, near zero and among tiny values
// are made one at a time.
//-----------------------------------------------------------------------------
#ifndef _HUEBAKE_REPEATEDSUM_H_
#define _HUEBAKE_REPEATEDSUM_H_

#include <cmath>
#include <limits>
#include "platform/types.h"

/// The bit layout of T: an unsigned integer of its size, the exponent field's
/// place and width.
template <class T> struct RepeatedSumBits;
template <> struct RepeatedSumBits<double>
{
   typedef U64 Word;
   static const int csm_shift = 52;
   static const U64 csm_expMask = 0x7FF;
};
template <> struct RepeatedSumBits<float>
{
   typedef U32 Word;
   static const int csm_shift = 23;
   static const U32 csm_expMask = 0xFF;
};

/// The power of two with the given biased exponent.
template <class T>
inline T powerOfTwo(S64 biased)
{
   typedef typename RepeatedSumBits<T>::Word Word;
   const Word bits = Word(biased) << RepeatedSumBits<T>::csm_shift;
   T value;
   __builtin_memcpy(&value, &bits, sizeof(value));
   return value;
}

/// a / b rounded toward zero, for b > 0 and |a| below 2^53: through a double
/// division (an integer one is several times slower), corrected by one
/// where its rounding crossed a whole number.
inline S64 quotient(S64 a, S64 b)
{
   S64 q = S64(double(a) / double(b));
   if (a >= 0)
   {
      while (q > 0 && q * b > a)
         q--;
      while ((q + 1) * b <= a)
         q++;
   }
   else
   {
      while (q < 0 && q * b < a)
         q++;
      while ((q - 1) * b >= a)
         q--;
   }
   return q;
}

/// total + term + term + ... (times additions, each rounded to T), exactly as
/// the additions one after another give it.
template <class T>
T addRepeated(T total, T term, U32 times)
{
   typedef RepeatedSumBits<T> Bits;
   typedef typename Bits::Word Word;
   const int csm_digits = std::numeric_limits<T>::digits;          // P: significand bits
   const S64 csm_top    = S64(1) << csm_digits;                    // 2^P: one past a binade's grid
   const S64 csm_bottom = S64(1) << (csm_digits - 1);              // 2^(P-1): a binade's start
   // Sums and terms below 2^(minExp + P) go one addition at a time, so the
   // grid spacing u below is always a normal number.
   const T tiny = powerOfTwo<T>(csm_digits + 2);
   if (times > 0 && term == T(0))
   {
      // A zero term: the first addition settles the sign of a zero sum and
      // every later one leaves the sum as it is.
      return T(total + term);
   }
   while (times > 0)
   {
      // One at a time: few left, a sum or term near zero or not finite.
      if (times < 4 || !std::isfinite(total) || !std::isfinite(term) || std::fabs(total) < tiny ||
          std::fabs(term) < tiny)
      {
         total = T(total + term);
         times--;
         continue;
      }
      // Rounding is symmetric: work on a positive sum.
      const bool negative = total < T(0);
      T t = negative ? -total : total, a = negative ? -term : term;

      Word bits;
      __builtin_memcpy(&bits, &t, sizeof(bits));
      const S64 biased = S64((bits >> Bits::csm_shift) & Bits::csm_expMask);
      const T lo = powerOfTwo<T>(biased), hi = powerOfTwo<T>(biased + 1);   // hi may be infinity
      const T u  = powerOfTwo<T>(biased - (csm_digits - 1));
      const T perU = powerOfTwo<T>(S64(Bits::csm_expMask - 1) - (biased - (csm_digits - 1)));   // 1 / u, exact

      // A term below a quarter of the grid spacing (half the spacing of
      // the binade below, where a sum at the binade's start steps down)
      // rounds away in every addition: the sum stays.
      if (a < T(0) ? -a < T(0.25) * u : a < T(0.25) * u)
         return total;
      // Two additions made plainly settle the step.
      const T t1 = T(t + a);
      const T t2 = T(t1 + a);
      times -= 2;
      if (!(t1 >= lo && t1 < hi && t2 >= lo && t2 < hi) || times == 0)
      {
         // Both additions stand (they were made in order); the next round
         // looks at the binade the sum is in now.
         total = negative ? -t2 : t2;
         continue;
      }
      const S64 n2   = S64(t2 * perU);           // t2 on the grid, in units of u
      const S64 step = S64((t2 - t1) * perU);
      const T   rho  = a * perU;                 // the term in units of u (exact: u is a power of two)
      const S64 whole = S64(rho);                // |rho| < 2^P, so this truncation is exact
      const S64 rhoUp = whole + (rho > T(whole) ? 1 : 0), rhoDown = whole - (rho < T(whole) ? 1 : 0);

      // How many more additions keep their exact results inside the binade.
      S64 fast;
      if (step > 0)
         fast = quotient(csm_top - 1 - rhoUp - n2, step) + 1;
      else if (step < 0)
         fast = quotient(n2 + rhoDown - csm_bottom, -step) + 1;
      else
         fast = S64(times);
      if (fast > S64(times))
         fast = S64(times);
      // The first of them must itself stay inside (the bounds assume it).
      if (fast < 0 || !(n2 + rhoDown >= csm_bottom && n2 + rhoUp <= csm_top - 1))
         fast = 0;
      const T moved = T(n2 + fast * step) * u;
      total = negative ? -moved : moved;
      times -= U32(fast);
   }
   return total;
}

#endif // _HUEBAKE_REPEATEDSUM_H_
