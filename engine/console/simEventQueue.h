//-----------------------------------------------------------------------------
// SimEventQueue: the manager's pending events in delivery order (time, then
// posting order), as one list linked through SimEvent::nextEvent, with the
// indexes that keep every operation from walking it:
//
// - a balanced tree (a treap) of the distinct times queued, each with the
//   first and last event of that time, finds where a new event goes;
// - a map from sequence number to event serves cancel and pending checks;
// - a map from destination to that object's events (linked through
//   nextForObject) serves the cancelling of everything aimed at an object.
//
// Posting, delivery and cancelling take logarithmic time or better.
//-----------------------------------------------------------------------------
#ifndef _EF_SIMEVENTQUEUE_H_
#define _EF_SIMEVENTQUEUE_H_

#include "console/simEvents.h"
#include "console/wordMap.h"
#include "core/dataChunker.h"

class SimEventQueue
{
   struct TimeNode
   {
      U32       time;
      U32       priority;
      SimEvent *first;   // the earliest-posted event of this time
      SimEvent *last;    // the latest-posted
      TimeNode *left;
      TimeNode *right;
   };

   SimEvent           *mHead;
   SimEvent           *mTail;
   TimeNode           *mRoot;
   TimeNode           *mFreeNodes;
   DataChunker         mNodeAllocator;
   U32                 mSeed;
   WordMap<SimEvent *> mBySequence;   // key: sequence + 1
   WordMap<SimEvent *> mByObject;     // first event of each destination

   TimeNode *findTime(U32 time) const;             // the node of time, or null
   TimeNode *floorTime(U32 time) const;            // the node of the latest time <= time, or null
   TimeNode *newNode(U32 time, SimEvent *evt);
   TimeNode *insertNode(TimeNode *root, TimeNode *node);
   TimeNode *eraseNode(TimeNode *root, U32 time);  // the node goes back to the free list
   void      linkAfter(SimEvent *prev, SimEvent *evt);   // into the list (null: at the front)

 public:
   SimEventQueue();

   SimEvent *head() const { return mHead; }
   void      insert(SimEvent *evt);                // by time, after the events of equal time
   void      unlink(SimEvent *evt);                // out of the queue and every index
   SimEvent *findSequence(U32 sequence) const;     // the queued event of that number, or null
   SimEvent *firstFor(SimObject *obj) const;       // a queued event aimed at obj, or null
};

#endif // _EF_SIMEVENTQUEUE_H_
