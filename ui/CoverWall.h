#pragma once

#include <QCache>
#include <QHash>
#include <QList>
#include <QListView>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QTimer>

#include <cstdint>

class FilmListBinding;

// The rows of a film grid as a wall of covers: the same model and the same selection as the
// grid, so that its search, folder and selection are the wall's too. Each tile shows the
// title's thumbnail (a placeholder while it has none), its name and its year. Thumbnails are
// read only for the tiles painted, in one read shortly after the view stops moving, and kept
// in a bounded cache.
class CoverWall : public QListView {
    Q_OBJECT

public:
    static constexpr int kThumbnailSide = 96;
    static constexpr int kCachedThumbnails = 2000;
    static constexpr int kFetchDelayMs = 30;

    explicit CoverWall(FilmListBinding& films, QWidget* parent = nullptr);
    ~CoverWall() override;

    // What a tile shows; painting one whose thumbnail is not known asks for it.
    struct Tile {
        QPixmap thumbnail; // null: none, or not read yet
        QString title;
        int year = 0; // 0: not known
    };
    Tile tileAt(const QModelIndex& index);
    QSize tileSize() const;

    // The titles' covers or details changed: their tiles are read again.
    void invalidateTitles(const QList<int32_t>& titleIds);
    // Forgets every title read: the rows are another catalogue's.
    void forget();
    // Reads what the painted tiles wait for now, as the timer does after its delay.
    void fetchPending();
    bool fetchWaiting() const { return m_fetchTimer.isActive(); }

    // Reads of thumbnails so far, the titles the last one asked for, and the cache's size.
    int thumbnailReads() const { return m_thumbnailReads; }
    const QList<int32_t>& lastReadTitles() const { return m_lastRead; }
    int cachedThumbnails() const { return m_thumbnails.size(); }

signals:
    // A tile was double-clicked: the grid row it shows.
    void tileActivated(int row);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void askFor(int32_t copy);

    FilmListBinding& m_films;
    QTimer m_fetchTimer;
    QString m_file;                        // the catalogue the titles were read from
    QHash<int32_t, int32_t> m_titleOfCopy; // 0: a copy the catalogue no longer has
    QCache<int32_t, QPixmap> m_thumbnails; // by title; a null pixmap for a title without one
    QSet<int32_t> m_waiting;               // copies painted without their thumbnail
    int m_thumbnailReads = 0;
    QList<int32_t> m_lastRead;
};
