#pragma once
// How long a stored copy counts as fresh, in seconds. A page always opens on
// the stored copy; past these delays it also asks the server again in the
// background, so that a page open on two devices converges without the user
// asking.

namespace fraicheur {

// An organisation's snapshot: every page of it reads it, and a treasurer
// moves between pages within seconds.
constexpr int kOrganisation = 30;
// The organisation list: changes only when someone joins, leaves or renames.
constexpr int kListeOrgs = 60;
// An organisation's currencies and rates: rates are entered at meetings.
constexpr int kDevises = 120;
// A member's photo: large, and rarely changed.
constexpr int kPhoto = 600;
// The world currency list: changes with ISO codes, a few times a decade.
constexpr int kMonde = 604800;

} // namespace fraicheur
