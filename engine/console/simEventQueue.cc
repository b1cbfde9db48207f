//-----------------------------------------------------------------------------
// SimEventQueue
//-----------------------------------------------------------------------------
#include "console/simEventQueue.h"

// Keeps the pending events in one sorted list and holds a time tree and two maps in step with it.
// Inserting asks the tree which event to link behind, adds a tree node when the time is new, then
// enters the event in the sequence map and its destination's chain. Unlinking finds all these
// places again from the time, sequence number and destination stored in the event, so those must
// not change while it is queued. Events are linked, not copied, and none is deleted here.
SimEventQueue::SimEventQueue()
   : mHead(nullptr), mTail(nullptr), mRoot(nullptr), mFreeNodes(nullptr), mNodeAllocator(16384), mSeed(0x9E3779B9u)
{
}

//-----------------------------------------------------------------------------
// Time tree: a treap, ordered by time, a max-heap on random priorities.

SimEventQueue::TimeNode *SimEventQueue::findTime(U32 time) const
{
   TimeNode *walk = mRoot;
   while (walk && walk->time != time)
      walk = time < walk->time ? walk->left : walk->right;
   return walk;
}

// A node that is not too late becomes the best so far, and the search moves right for a later one.
// With times 10, 20 and 40 queued, asking for 30 gives the node of 20, and asking for 5 gives
// null.
SimEventQueue::TimeNode *SimEventQueue::floorTime(U32 time) const
{
   TimeNode *best = nullptr;
   for (TimeNode *walk = mRoot; walk;)
   {
      if (walk->time <= time)
      {
         best = walk;
         walk = walk->right;
      }
      else
         walk = walk->left;
   }
   return best;
}

SimEventQueue::TimeNode *SimEventQueue::newNode(U32 time, SimEvent *evt)
{
   // Free nodes are chained through left, the link eraseNode sets when it retires one.
   TimeNode *node = mFreeNodes;
   if (node)
      mFreeNodes = node->left;
   else
      node = static_cast<TimeNode *>(mNodeAllocator.alloc(sizeof(TimeNode)));
   // xorshift32: priorities only need to look random to keep the tree shallow.
   mSeed ^= mSeed << 13;
   mSeed ^= mSeed >> 17;
   mSeed ^= mSeed << 5;
   node->time = time;
   node->priority = mSeed;
   node->first = node->last = evt;
   node->left = node->right = nullptr;
   return node;
}

SimEventQueue::TimeNode *SimEventQueue::insertNode(TimeNode *root, TimeNode *node)
{
   // Down the search path to where node's priority belongs, then split the
   // subtree there around node's time. Iterative: the tree is shallow only
   // in expectation.
   TimeNode **link = &root;
   while (*link && (*link)->priority >= node->priority)
      link = node->time < (*link)->time ? &(*link)->left : &(*link)->right;
   TimeNode *rest = *link;
   TimeNode **leftLink = &node->left, **rightLink = &node->right;
   // Earlier nodes are hung on the left side and later ones on the right, each at that side's
   // inner edge. Splitting 30 with left child 10 around 20 leaves 10 on the left and 30 on the
   // right. No time here equals node's, since insert comes here only when the time has no node
   // yet.
   while (rest)
   {
      if (rest->time < node->time)
      {
         *leftLink = rest;
         leftLink = &rest->right;
         rest = rest->right;
      }
      else
      {
         *rightLink = rest;
         rightLink = &rest->left;
         rest = rest->left;
      }
   }
   *leftLink = *rightLink = nullptr;
   *link = node;
   return root;
}

SimEventQueue::TimeNode *SimEventQueue::eraseNode(TimeNode *root, U32 time)
{
   TimeNode **link = &root;
   while (*link && (*link)->time != time)
      link = time < (*link)->time ? &(*link)->left : &(*link)->right;
   TimeNode *node = *link;
   if (!node)
      return root;
   // Merge the two subtrees in place of the node.
   TimeNode *a = node->left, *b = node->right;
   // Every time under a is earlier than every time under b, so whichever root has the higher
   // priority can go on top, and merging continues down a's right or b's left edge.
   while (a && b)
   {
      if (a->priority >= b->priority)
      {
         *link = a;
         link = &a->right;
         a = a->right;
      }
      else
      {
         *link = b;
         link = &b->left;
         b = b->left;
      }
   }
   *link = a ? a : b;
   node->left = mFreeNodes;
   mFreeNodes = node;
   return root;
}

//-----------------------------------------------------------------------------
// The list and the maps

void SimEventQueue::linkAfter(SimEvent *prev, SimEvent *evt)
{
   evt->prevEvent = prev;
   evt->nextEvent = prev ? prev->nextEvent : mHead;
   if (evt->nextEvent)
      evt->nextEvent->prevEvent = evt;
   else
      mTail = evt;
   if (prev)
      prev->nextEvent = evt;
   else
      mHead = evt;
}

void SimEventQueue::insert(SimEvent *evt)
{
   // Equal times keep posting order: the new event goes behind them.
   TimeNode *node = (mTail && mTail->time <= evt->time) ? findTime(mTail->time) : floorTime(evt->time);
   // A null node means that everything queued is later, or that the queue is empty, so the event
   // goes to the front.
   if (node && node->time == evt->time)
   {
      linkAfter(node->last, evt);
      node->last = evt;
   }
   else
   {
      linkAfter(node ? node->last : nullptr, evt);
      mRoot = insertNode(mRoot, newNode(evt->time, evt));
   }

   mBySequence.insert(uintptr_t(evt->sequenceCount) + 1, evt);
   // The new event goes in front of its destination's chain, so the map has to be pointed at it
   // afterwards.
   SimEvent **first = mByObject.find(uintptr_t(evt->destObject));
   evt->prevForObject = nullptr;
   evt->nextForObject = first ? *first : nullptr;
   if (evt->nextForObject)
      evt->nextForObject->prevForObject = evt;
   mByObject.insert(uintptr_t(evt->destObject), evt);
}

void SimEventQueue::unlink(SimEvent *evt)
{
   // The event must be queued under this same time, as its node is used at once. The node is
   // adjusted first, while nextEvent and prevEvent still name the neighbours.
   TimeNode *node = findTime(evt->time);
   if (node->first == evt && node->last == evt)
      mRoot = eraseNode(mRoot, evt->time);
   else if (node->first == evt)
      node->first = evt->nextEvent;
   else if (node->last == evt)
      node->last = evt->prevEvent;

   if (evt->prevEvent)
      evt->prevEvent->nextEvent = evt->nextEvent;
   else
      mHead = evt->nextEvent;
   if (evt->nextEvent)
      evt->nextEvent->prevEvent = evt->prevEvent;
   else
      mTail = evt->prevEvent;
   evt->nextEvent = evt->prevEvent = nullptr;

   // The entry is removed only if it names this very event, so another event under the same number
   // keeps its own.
   SimEvent **seq = mBySequence.find(uintptr_t(evt->sequenceCount) + 1);
   if (seq && *seq == evt)
      mBySequence.remove(uintptr_t(evt->sequenceCount) + 1);

   if (evt->prevForObject)
      evt->prevForObject->nextForObject = evt->nextForObject;
   else if (evt->nextForObject)
      mByObject.insert(uintptr_t(evt->destObject), evt->nextForObject);
   else
      mByObject.remove(uintptr_t(evt->destObject));
   if (evt->nextForObject)
      evt->nextForObject->prevForObject = evt->prevForObject;
   evt->nextForObject = evt->prevForObject = nullptr;
}

SimEvent *SimEventQueue::findSequence(U32 sequence) const
{
   SimEvent **evt = mBySequence.find(uintptr_t(sequence) + 1);
   return evt ? *evt : nullptr;
}

SimEvent *SimEventQueue::firstFor(SimObject *obj) const
{
   SimEvent **evt = mByObject.find(uintptr_t(obj));
   return evt ? *evt : nullptr;
}
