#include "cash/paiements.h"

#include "core/horsligne.h"

InfoPaiement InfoPaiement::especes()
{
    InfoPaiement p;
    p.groupe = horsligne::nouvelId();
    return p;
}

Json InfoPaiement::champs() const
{
    Json c = Json::object();
    if (caisseId && !caisseId->isEmpty())
        c["caisse_id"] = u8(*caisseId);
    return c;
}

Json InfoPaiement::details() const
{
    Json d = Json::object();
    d["canal"] = u8(canal);
    if (canal == QLatin1String("especes"))
        return d;
    if (!operateur.isEmpty())
        d["operateur"] = u8(operateur);
    d["reference"] = u8(reference);
    if (!telephonePayeur.isEmpty())
        d["telephone_payeur"] = u8(telephonePayeur);
    d["groupe_paiement"] = u8(groupe);
    if (preuve || message.trimmed().size() >= 10)
        d["preuve"] = true;
    return d;
}
