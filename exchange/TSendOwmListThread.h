#pragma once

#include "ExchangeWorker.h"
#include "messaging/MessagingClient.h"
#include "messaging/OwnListRecords.h"
#include "store/UploadOperations.h"

#include <future>
#include <memory>
#include <vector>

// Uploads one batch of at most 51 changed own copies with their titles and marks them sent.
class TSendOwmListThread : public ExchangeWorker {
    Q_OBJECT

public:
    static constexpr int kMessageCode = 5;
    static constexpr int kMaxBatch = 51;

    // Collects copies with PROPERTIES_ID above `scanAfter` only: the next batch of a run that
    // goes on from where the previous one stopped.
    TSendOwmListThread(TMessagesDispatcher& dispatcher, LoginBlock login, QString serverAddress,
                       int32_t scanAfter = 0);

    // The main-thread steps, public so that tests can run them alone.
    void GetList();
    void UpdateSendStatus();

    // Collects the `count` batches that follow one another from `scanAfter` on with one read
    // and one step, as that many workers, each ready to send its batch. When the step fails,
    // the one worker returned sends nothing.
    static std::vector<std::unique_ptr<TSendOwmListThread>> collectAhead(TMessagesDispatcher& dispatcher,
                                                                         const LoginBlock& login,
                                                                         const QString& serverAddress,
                                                                         int32_t scanAfter, int count);
    // Marks the stored batches of ended workers sent, in one step: one transaction, whose
    // commit writes the pages they share once. Stops after a batch once `enough` holds;
    // returns how many it is done with, the first always.
    static size_t markStoredTogether(const std::vector<std::unique_ptr<TSendOwmListThread>>& ended,
                                     const std::function<bool()>& enough = {});
    const TAllFilms& batch() const { return m_batch; }
    bool stored() const { return m_stored; }
    // A full batch was stored: more may wait.
    bool followUpWanted() const override { return m_stored && full(); }
    // The collect took as many copies as a batch holds.
    bool full() const { return m_collected >= kMaxBatch; }
    int32_t scanAfter() const { return m_scanAfter; }
    // Where a following batch goes on: the highest PROPERTIES_ID the collect read.
    int32_t lastScanned() const { return m_lastScanned; }

    // For the dispatcher, on the main thread. collectNow() runs the collect step before the
    // worker starts, which then only sends (nothing when the step failed and was logged).
    // markLater() leaves marking the stored batch to markStoredTogether(), once the worker has
    // ended, so that the next batch can be on its way meanwhile.
    void collectNow();
    void markLater() { m_markLater = true; }

protected:
    void work() override;

private:
    void takeCollected(const UnsentOwnCopies& unsent);
    // The batch's request, encoded and framed.
    PreparedRequest request() const;
    // Starts making the request on a thread of its own.
    void prepareAhead();

    TAllFilms m_batch;
    const int32_t m_scanAfter;
    int32_t m_lastScanned;
    RowVersions m_copyVersions;
    RowVersions m_titleVersions;
    QString m_catalogueFile;
    int m_collected = 0;
    bool m_stored = false;
    bool m_collectedBeforeStart = false;
    bool m_collectFailed = false;
    bool m_markLater = false;
    // Made by prepareAhead(); waited for when the batch goes.
    std::future<PreparedRequest> m_request;
};
