#pragma once
// The import review's decisions: duplicate reasons, ticks, corrections,
// search, which persons are added, the capacity and stop messages, the rows
// queued and the summary. Plain values; RevueImportPage only shows them.

#include "base/json.h"
#include "organisations/import_membres.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace revue_import {

using import_membres::PersonneImport;

// How many persons are queued per write of the queue.
inline constexpr int kTailleLot = 500;

class Revue
{
public:
    // membres: every member row of the bundle (active or not, queued ones too).
    Revue(QList<PersonneImport> personnes, Json membres, bool aCocher = true);

    const QList<PersonneImport> &personnes() const { return m_personnes; }
    int taille() const { return int(m_personnes.size()); }
    // The person's reason: a name too long or an e-mail that is not one
    // address (it cannot be added until corrected), else its duplicate reason.
    const std::optional<QString> &raison(int i) const { return m_raisons[size_t(i)]; }
    bool coche(int i) const { return m_coches[size_t(i)]; }
    int nombreCoches() const { return m_nombreCoches; }
    // A person already a member, or whose name or e-mail is refused, can
    // never be ticked.
    bool cochable(int i) const;
    // Ticks or unticks (ignored for a person that cannot be ticked).
    void cocher(int i, bool oui);

    // The title-bar action: "Tout cocher (sauf les doublons)" while the
    // ticks differ in number from the persons without a reason, else
    // "Tout décocher"; basculerTout() does what the action says.
    bool toutCocherPropose() const;
    QString libelleBascule() const;
    void basculerTout();

    // Replaces the person's fields (name trimmed, phone cleaned, e-mail
    // trimmed), then recomputes.
    void corriger(int i, const QString &nom, const QString &telephone, const QString &email);
    // New reasons; a person that became "Déjà…" is unticked, none is ticked.
    void recalculer();

    // The positions shown for a search text, in order.
    QList<int> visibles(const QString &recherche) const;
    bool rechercheVisible() const { return m_personnes.size() > 12; }

    // The row's texts: the name (its first characters and "…" past the
    // name's cap) or "(sans nom)", and the phone, the e-mail and the reason
    // that are not empty, joined by " · ".
    QString titre(int i) const;
    QString sousTitre(int i) const;

    // The ticked persons in order whose trimmed name has 2 characters and a
    // letter, within the cap, and whose e-mail is one address or none.
    QList<PersonneImport> aAjouter() const;

private:
    void indexer(int i);

    QList<PersonneImport> m_personnes;
    Json m_membres;
    std::vector<std::optional<QString>> m_raisons;
    std::vector<bool> m_coches, m_bloquees;
    // The search keys of each person, made once (a search runs at each
    // key typed, over up to a hundred thousand persons).
    std::vector<QString> m_clesNom, m_clesTel;
    int m_nombreCoches = 0;
    int m_sansRaison = 0;
};

// The reasons that keep a person from being added.
QString raisonNomTropLong();
QString raisonEmail();

// "<n> personne(s) trouvée(s)"
QString titrePage(int n);
QString introduction(const QString &source);
// The sentence on the rows of the source that gave nobody; empty for 0.
QString texteEcartees(int n);
QString libelleAjouter(int coches);

QString messageAucunCoche();
// The free-places message when places are fewer than the persons to add;
// none when there is no maximum or room enough.
std::optional<QString> messageCapacite(std::optional<qint64> libres, int aAjouter);
// "Arrêt après <n> membre(s) : <erreur>"
QString messageArret(int n, const QString &erreur);

// The member rows queued for the persons (id, organisation_id, nom_complet,
// telephone, email).
Json lignes(const QString &orgId, const QList<PersonneImport> &personnes);
// The "membre" operations of those rows, in batches of at most taille.
QList<Json> lots(const QString &orgId, Json lignes, int taille = kTailleLot);

// The summary dialog.
QString titreResume(int n);
QString texteResume(const QStringList &requis);

} // namespace revue_import
