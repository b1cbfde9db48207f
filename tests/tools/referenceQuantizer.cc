//-----------------------------------------------------------------------------
// The literal transcription behind the differential tests.
//-----------------------------------------------------------------------------
#include "referenceQuantizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace reference
{
namespace
{

// Reduces weighted vectors to at most maxOut by splitting groups, and turns an image with its mip
// levels into one palette and a plane of indices for each level. Each node is a group of input
// indices; the input itself is never moved or changed. The loop in quantize picks the node with
// the largest total error, sorts it along its principal axis, cuts it near half its weight and
// puts two fresh nodes in its place. Sums run in double and are rounded to float at fixed points,
// so the order of members and of operations decides the exact bits of the result.
struct Node
{
   std::vector<int> members;   // indices into the input, in current order
   float            totalWeight;
   float            criterion;  // < 0: not computed
};

// The weight is summed in float, one member at a time. The negative criterion tells quantize to
// work out the error when it next scans the nodes.
Node makeNode(const std::vector<Vec> &in, std::vector<int> members)
{
   Node n;
   n.members     = std::move(members);
   n.totalWeight = 0.0f;
   for (int i : n.members)
      n.totalWeight = n.totalWeight + in[i].w;
   n.criterion = -1.0f;
   return n;
}

// Weighted mean of the members, which must not be empty. It multiplies by a reciprocal instead of
// dividing, and the two can differ in the last bit.
std::vector<float> centre(const std::vector<Vec> &in, const Node &n)
{
   size_t d = in[n.members[0]].c.size();
   std::vector<float> out(d);
   double recip = 1.0 / (double)n.totalWeight;
   for (size_t k = 0; k < d; k++)
   {
      double s = 0.0;
      for (int i : n.members)
         s = s + (double)in[i].w * (double)in[i].c[k];
      out[k] = (float)(s * recip);
   }
   return out;
}

// A lone member returns exactly 0, with no rounding residue from centre. For values 0 and 1 of
// weight 1 the centre is 0.5 and the result (0.25 + 0.25) / 2 = 0.25.
float meanSquaredDistance(const std::vector<Vec> &in, const Node &n)
{
   if (n.members.size() == 1)
      return 0.0f;
   std::vector<float> c = centre(in, n);
   double total = 0.0;
   for (int i : n.members)
   {
      double inner = 0.0;
      for (size_t k = 0; k < c.size(); k++)
      {
         double diff = (double)in[i].c[k] - (double)c[k];
         inner = inner + (double)in[i].w * (diff * diff);
      }
      total = total + inner;
   }
   return (float)(total / (double)n.totalWeight);
}

std::vector<float> product(const std::vector<std::vector<float>> &m, const std::vector<float> &t)
{
   std::vector<float> r(t.size());
   for (size_t i = 0; i < t.size(); i++)
   {
      double s = 0.0;
      for (size_t j = 0; j < t.size(); j++)
         s = s + (double)t[j] * (double)m[i][j];
      r[i] = (float)s;
   }
   return r;
}

// Returns the component of greatest magnitude with its sign; the first wins a tie, so {-3, 3}
// gives -3. Zero means the whole vector is zero.
float largest(const std::vector<float> &t)
{
   float m = 0.0f;
   for (float v : t)
      if (std::fabs(v) > std::fabs(m))
         m = v;
   return m;
}

// Power iteration: multiplies by the matrix up to 100 times, rescaling so that the largest
// component becomes 1, then normalizes to unit length. An all-zero matrix leaves the start vector
// 100, 99, 98 and so on, normalized.
std::vector<float> principalAxis(const std::vector<std::vector<float>> &m)
{
   size_t d = m.size();
   std::vector<float> t1(d);
   for (size_t i = 0; i < d; i++)
      t1[i] = (float)(100.0 - (double)i);

   std::vector<float> t2 = product(m, t1);
   bool found = largest(t2) != 0.0f;
   // The start vector may be one the matrix sends to zero. Multiplying by unit vectors picks out
   // single columns, so any non-zero column gives a usable direction.
   for (size_t e = 0; !found && e < d; e++)
   {
      std::vector<float> unit(d, 0.0f);
      unit[e] = 1.0f;
      t2 = product(m, unit);
      found = largest(t2) != 0.0f;
   }
   if (found)
   {
      for (int step = 0; step < 100; step++)
      {
         // Step 0 uses the product already in t2; computing it again from t1 would lose the
         // direction found by the fallback.
         if (step > 0)
            t2 = product(m, t1);
         float mx = largest(t2);
         if (mx == 0.0f)
            break;
         for (size_t i = 0; i < d; i++)
            t1[i] = (float)((double)t2[i] / (double)mx);
      }
   }
   double sq = 0.0;
   for (size_t i = 0; i < d; i++)
      sq = sq + (double)t1[i] * (double)t1[i];
   float len = (float)std::sqrt(sq);
   std::vector<float> out(d);
   for (size_t i = 0; i < d; i++)
      out[i] = (float)((double)t1[i] / (double)len);
   return out;
}

// Puts the members in order of their projection on the principal axis. Two members need no
// sorting, since quantize cuts any pair into one and one.
void sortNode(const std::vector<Vec> &in, Node &n)
{
   if (n.members.size() == 2)
      return;
   std::vector<float> c = centre(in, n);
   size_t d = c.size();
   std::vector<std::vector<float>> m(d, std::vector<float>(d));
   // Weighted covariance about the centre. Only the half with row <= column is summed; the loop
   // after it mirrors that half, because product reads full rows.
   for (size_t i = 0; i < d; i++)
      for (size_t j = 0; j <= i; j++)
      {
         double s = 0.0;
         for (int v : n.members)
            s = s + (double)in[v].w * ((double)in[v].c[i] - (double)c[i]) * ((double)in[v].c[j] - (double)c[j]);
         m[j][i] = (float)(s / (double)n.totalWeight);
      }
   for (size_t i = 0; i < d; i++)
      for (size_t j = 0; j < i; j++)
         m[i][j] = m[j][i];

   std::vector<float> axis = principalAxis(m);
   std::vector<std::pair<float, int>> keyed;
   for (int v : n.members)
   {
      double s = 0.0;
      for (size_t k = 0; k < d; k++)
         s = s + (double)axis[k] * (double)in[v].c[k];
      keyed.push_back({(float)s, v});
   }
   std::sort(keyed.begin(), keyed.end());   // by key, then by input index
   for (size_t i = 0; i < keyed.size(); i++)
      n.members[i] = keyed[i].second;
}

} // namespace

// Input that already fits is returned as it is, duplicates included.
std::vector<Vec> quantize(const std::vector<Vec> &in, int maxOut)
{
   if ((int)in.size() <= maxOut)
      return in;

   std::vector<int> all;
   for (size_t i = 0; i < in.size(); i++)
      all.push_back((int)i);
   std::vector<Node> nodes;
   nodes.push_back(makeNode(in, all));

   while ((int)nodes.size() < maxOut)
   {
      int chosen = -1;
      float best = -1.0f;
      for (size_t i = 0; i < nodes.size(); i++)
      {
         // Mean error times weight gives the node's total error. It is cached, so each pass
         // computes it only for nodes made since the last one.
         if (nodes[i].criterion < 0.0f)
            nodes[i].criterion = (float)((double)meanSquaredDistance(in, nodes[i]) * (double)nodes[i].totalWeight);
         // The strict comparison gives ties to the lowest index.
         if (nodes[i].criterion > best)
         {
            best = nodes[i].criterion;
            chosen = (int)i;
         }
      }
      // No node has spread left to divide, so fewer than maxOut vectors come back.
      if (best <= 1e-10f)
         break;

      Node &n = nodes[chosen];
      sortNode(in, n);
      double half = (double)n.totalWeight * 0.5;
      double running = 0.0;
      size_t split = 0;
      for (size_t i = 0; i < n.members.size(); i++)
      {
         // The member that reaches half the weight stays on the left: weights 1, 1, 1 have half
         // 1.5 and split after the second.
         running = running + (double)in[n.members[i]].w;
         split = i + 1;
         if (running >= half)
            break;
      }
      // Keeps the right side from being empty: weights 1, 3 reach half only at the last member, so
      // the split moves from 2 back to 1.
      if (split == n.members.size())
         split = split - 1;
      // Both halves are copied out first, because the assignment below overwrites the node that n
      // refers to.
      std::vector<int> a(n.members.begin(), n.members.begin() + split);
      std::vector<int> b(n.members.begin() + split, n.members.end());
      nodes[chosen] = makeNode(in, a);
      nodes.push_back(makeNode(in, b));
   }

   std::vector<Vec> out;
   for (const Node &n : nodes)
      out.push_back({centre(in, n), n.totalWeight});
   return out;
}

Result quantizeImage(const std::vector<Level> &levels, int channels)
{
   float scale;
   // The bit pattern of the float nearest 1/255, copied so that no conversion rounds it.
   uint32_t bits = 0x3B808081;
   std::memcpy(&scale, &bits, 4);

   // Samples are taken column by column though pixels are stored by rows. This order fixes the
   // input indices, and with them the sums and the breaking of ties.
   std::vector<Vec> samples;
   for (const Level &l : levels)
      for (uint32_t x = 0; x < l.w; x++)
         for (uint32_t y = 0; y < l.h; y++)
         {
            Vec v;
            v.w = 1.0f;
            for (int c = 0; c < channels; c++)
               v.c.push_back((float)((double)l.pixels[(y * l.w + x) * channels + c] * (double)scale));
            samples.push_back(v);
         }

   std::vector<Vec> colours = quantize(samples, 256);
   Result r;
   std::memset(r.palette, 0, sizeof(r.palette));
   for (size_t i = 0; i < colours.size(); i++)
   {
      // Adding 0.5 before truncation rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
      for (int c = 0; c < 3; c++)
         r.palette[i][c] = (uint8_t)(int)(255.0 * (double)colours[i].c[c] + 0.5);
      r.palette[i][3] = channels == 4 ? (uint8_t)(int)(255.0 * (double)colours[i].c[3] + 0.5) : 255;
   }

   for (const Level &l : levels)
   {
      std::vector<uint8_t> plane(l.w * l.h);
      for (uint32_t i = 0; i < l.w * l.h; i++)
      {
         const uint8_t *p = &l.pixels[i * channels];
         // Searches the rounded palette bytes, not the float centres. The lowest index wins a tie:
         // for a value of 10, entries 8 and 12 are both 4 away and the earlier one is kept.
         int bestIndex = 0;
         long best = -1;
         for (size_t e = 0; e < colours.size(); e++)
         {
            long d = 0;
            for (int c = 0; c < channels; c++)
               d += (long)(r.palette[e][c] - p[c]) * (r.palette[e][c] - p[c]);
            if (best < 0 || d < best)
            {
               best = d;
               bestIndex = (int)e;
            }
         }
         plane[i] = (uint8_t)bestIndex;
      }
      r.indices.push_back(plane);
   }
   return r;
}

} // namespace reference
