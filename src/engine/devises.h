#pragma once
// The currencies of an organisation: its codes (the reference first), the
// value of one unit of each in the reference currency, their decimals and
// the world list to add more from. Loaded from the device's copy, refreshed
// from the backend, with the rates and currencies still in the queue laid
// over it; the automatic update reads the market rates of a public
// exchange-rate service and queues the rates that moved.

#include "base/json.h"
#include "base/montant.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

class InfoDevises
{
public:
    InfoDevises() = default;
    InfoDevises(QStringList codes, QHash<QString, double> taux, QHash<QString, int> decimales, Json monde)
        : codes(std::move(codes)), taux(std::move(taux)), decimales(std::move(decimales)), monde(std::move(monde))
    {}

    QStringList codes; // the reference currency first
    QHash<QString, double> taux; // one unit in the reference currency; reference → 1.0
    QHash<QString, int> decimales; // a currency without an entry has 2
    Json monde = Json::array(); // [{code, nom}], ordered by code

    // The amount in another currency, rounded to its decimals; the amount
    // itself for the same currency; nothing when a rate is missing.
    std::optional<double> convertir(double montant, const QString &de, const QString &vers) const;
    // Rounded to the currency's decimals, halves away from zero on the
    // binary product (1.005 at 2 decimals gives 1.0).
    double arrondi(const QString &code, double x) const;
    int decimalesDe(const QString &code) const { return decimales.value(code, 2); }
    // An amount of a currency at the currency's decimals (Montant::depuisValeur).
    std::optional<Montant> montant(double x, const QString &code) const
    {
        return Montant::depuisValeur(x, code, decimalesDe(code));
    }
    // Its text, "1 500,00 CDF" (Montant::texteDe).
    QString texte(double x, const QString &code) const { return Montant::texteDe(x, code, decimalesDe(code)); }
};

namespace devises {

// The organisation's table. Uses the device's copy at once when there is
// one (refreshing it in the background when stale); without a copy waits
// for the download, whose failure is the failure of this call.
QCoro::Task<InfoDevises> chargerDevises(Json org);
// Downloads the organisation's currencies and rates (and the world list
// when it is stale) into the device's copy.
QCoro::Task<> _telechargerDevises(Json org);

// The switch of automatic rates, kept on this device only.
bool tauxAutoActif(const QString &orgId);
void definirTauxAuto(const QString &orgId, bool actif);
// {maj, verifie} of the last automatic update, or null.
Json infoTauxAuto(const QString &orgId);

// Queues a new rate for every currency whose market rate moved by 0.1 % or
// more; returns how many. Returns 0 without doing anything when an update of
// the organisation is running, without the right "caisse", or (unless
// forcer) within 6 hours of the last completed update. Fails with a Refus
// carrying the sentence for the user when the service has no rates, or with
// the network error.
QCoro::Task<int> mettreAJourTauxAuto(Json org, bool forcer = false);

// 1 ÷ the service's rate, rounded to 8 significant digits.
double tauxDepuisService(double unitesParReference);
// Whether a new rate differs enough from the known one to be queued
// (0.1 % of the new rate or more).
bool tauxAChange(double ancien, double nouveau);

// Where the exchange-rate service is: the address set here, else the
// environment variable NUVRA_TAUX_URL, else the public service.
QString adresseServiceTaux();
void definirAdresseServiceTaux(const QString &adresse); // empty: back to the default

// Organisations whose automatic update is running.
QSet<QString> &_autoEnCours();
// A stored value, or null when the stored text is not JSON.
Json lireOuNul(const QString &cle);
// The local moment as the automatic rates record it.
QString maintenantLocalIso();

} // namespace devises
