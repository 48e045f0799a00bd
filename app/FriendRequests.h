#pragma once

#include <functional>

// Asks the user about each friendship request (state 5): Yes makes it an addition to send
// (state 0), any other answer a refusal to send (state 3). A question already on the screen
// makes a second call return at once, so that the timer's calls cannot stack them. Ends with
// the friends refresher, also when there was no request.
void AskUserAddNewFriend();
bool friendRequestQuestionShown();

// What refreshes the friends tab after the questions (the main window's friends list).
void setFriendsRefresher(std::function<void()> refresher);
