#include "renps/frame/InsertionQueue.h"

InsertionQueue::InsertionQueue() = default;

InsertionQueue::~InsertionQueue() = default;

void InsertionQueue::Reset() {}

void InsertionQueue::Invalidate() {}

void InsertionQueue::Swap(InsertionQueue&) {}
