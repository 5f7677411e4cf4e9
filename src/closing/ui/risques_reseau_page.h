#pragma once
// "Contrôle des risques économiques": the analyses of schemes that promise
// gains kept on this device for one organisation (never queued, never
// sent), each with its class, and the editor that opens on one of them or
// on a new one.

#include "base/json.h"
#include "platform/ui/page_defilante.h"

#include <optional>

class QLabel;
class QListView;
class QStandardItemModel;

class RisquesReseauPage : public ui::PageDefilante
{
    Q_OBJECT
public:
    explicit RisquesReseauPage(Json org, QWidget *parent = nullptr);

    // The device store's key for this organisation.
    QString cle() const;
    // The stored list (an absent key: empty). Throws when what is stored is
    // not a list of analyses.
    Json charger() const;
    // Opens the editor on the analysis at that position of the list read
    // afresh, or on a new one; a saved one is written back at once.
    QCoro::Task<> ouvrir(std::optional<qsizetype> position = std::nullopt);

    // The list shown (tests, benchmark).
    QListView *liste() const { return m_liste; }
    // Reads the store again and redraws.
    void recharger();

private:
    Json m_org;
    QLabel *m_vide = nullptr;
    QLabel *m_erreur = nullptr;
    QListView *m_liste = nullptr;
    QStandardItemModel *m_modele = nullptr;
    bool m_lisible = true;
};
