#pragma once
// A date typed by hand, read the way a French-speaking treasurer writes it:
// day, month, year, with or without separators ("05/09/2026", "5.9.26",
// "05092026", "050926", "5 9 2026"). Nothing is guessed across orders:
// the day always comes first.

#include <QDate>
#include <QString>

#include <optional>

namespace date_saisie {

// The day typed, or none when the text is not a whole valid date. A year of
// two digits is in the 2000s; without a year ("05/09", "0509") the year of
// reference is taken, none when reference is not given.
std::optional<QDate> lire(const QString &texte, QDate reference = {});

// Why texte is not a day, in a sentence beside the field ("Le 31/02/2026
// n'existe pas : février 2026 n'a que 28 jours."); none when it is one, or
// when nothing is typed.
std::optional<QString> raison(const QString &texte, QDate reference = {});

// A typed text a date field did not take, and why.
struct Refus
{
    QString texte;
    QString raison;
    bool operator==(const Refus &) const = default;
};

// Whether texte can still become a date as more is typed: digits and
// separators only, no more than a date holds.
bool enCours(const QString &texte);

} // namespace date_saisie
