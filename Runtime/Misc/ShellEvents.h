#pragma once

class AsyncOperation;

// Shell events that must reach scripts, but only from inside the player
// loop: the entry points the shell calls only raise a flag, and once per
// frame the loop delivers every raised flag and clears it.
enum ShellEvent
{
    kShellEventDisplayListChanged,    // "Display" "FireDisplaysUpdated"
    kShellEventBannerClicked,         // "ADBannerView" "FireBannerWasClicked"
    kShellEventBannerLoaded,          // "ADBannerView" "FireBannerWasLoaded"
    kShellEventInterstitialLoaded,    // "ADInterstitialAd" "FireInterstitialWasLoaded"
    kShellEventRequestCompleted,      // no script method: completes the pending request
    kShellEventCount,
};

void RaiseShellEvent(ShellEvent event);
bool IsShellEventRaised(ShellEvent event);

// Calls the script method of each raised flag in the order above, clearing
// each flag after its call; last, a raised completion flag completes the
// pending request. A method the scripts lack is skipped (the flag is still
// cleared).
void DeliverShellEvents();

// The request completed inside the loop. The request holds one reference
// to the operation (taken here) until it completes; a request that replaces
// an earlier one releases the earlier operation.
void SetPendingRequest(AsyncOperation* operation);
bool IsPendingRequestCompleted();
// Marks the request completed, then runs its operation's completion callback
// and releases the operation; without an operation only the mark is made.
void CompletePendingRequest();

// Back to no flags and no request (engine shutdown).
void ResetShellEvents();
