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
    const std::optional<QString> &raison(int i) const { return m_raisons[size_t(i)]; }
    bool coche(int i) const { return m_coches[size_t(i)]; }
    int nombreCoches() const { return m_nombreCoches; }
    // A person already a member can never be ticked.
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

    // The row's texts: the name or "(sans nom)", and the phone, the e-mail
    // and the reason that are not empty, joined by " · ".
    QString titre(int i) const;
    QString sousTitre(int i) const;

    // The ticked persons in order whose trimmed name has 2 characters and a letter.
    QList<PersonneImport> aAjouter() const;

private:
    QList<PersonneImport> m_personnes;
    Json m_membres;
    std::vector<std::optional<QString>> m_raisons;
    std::vector<bool> m_coches;
    int m_nombreCoches = 0;
    int m_sansRaison = 0;
};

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
