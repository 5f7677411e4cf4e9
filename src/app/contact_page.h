#pragma once
// "Nous contacter": the maker's channels, each opening its link.

#include "platform/ui/navigation.h"

#include <QList>

class ContactPage : public ui::Page
{
    Q_OBJECT
public:
    struct Canal
    {
        QString libelle;
        QString icone; // its name in the icon font
        QString valeur;
        QString lien; // empty: nothing opens
    };
    explicit ContactPage(QWidget *parent = nullptr);
    // The channel rows in display order, from the settings in force.
    static QList<Canal> canaux();
    void reconstruire() override;

private:
    void construire();
};
