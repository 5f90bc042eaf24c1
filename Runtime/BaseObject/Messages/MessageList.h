#pragma once
#include <cstddef>

struct MessageIdentifier;

// The global list of every message record, in construction order. Records
// are built by static initialisation, so the list is plain zero-initialised
// data that needs no constructor of its own.
namespace message_list_detail
{
struct Node
{
    MessageIdentifier* record;
    Node* next;
};
// The first node; null while the list is empty.
Node* FirstNode();
} // namespace message_list_detail

// Appends a record (its constructor does this for every record).
void AddMessageRecord(MessageIdentifier& record);
// Takes a record out of the list, for one that does not live as long as the
// program; false when it is not listed.
bool RemoveMessageRecord(MessageIdentifier& record);

// Calls `visit` on every record in construction order.
template<class Visitor>
void ForEachMessageRecord(Visitor&& visit)
{
    for (message_list_detail::Node* node = message_list_detail::FirstNode(); node != nullptr; node = node->next)
        visit(*node->record);
}
