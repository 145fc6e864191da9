// Hand-over of decoded MCU rows from the Huffman decoding (one producer) to
// the thread that finishes them (one consumer), through a fixed ring of
// slots: row n always travels in slot n % slots, so the producer may fill a
// slot only once the row that used it before has been finished.
//
// Everything the producer wrote into a slot before Publish is visible to
// the consumer after Next returned that row (the mutex orders both), and
// what the consumer did with a row happens before the producer gets the
// slot back.
//
// The finishing is faster than the Huffman decoding, so the consumer
// mostly waits.  Each time it is put to sleep and woken costs both cores
// system time (a virtual machine's wake-up of a sleeping core is dear), so
// once it has run out of rows it sleeps until a batch of them is waiting,
// and each side wakes the other only when that one sleeps and has what it
// waits for.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class JpegRowQueue {
 public:
  // batch: rows the consumer waits for once it has run dry (1..slots).
  JpegRowQueue(std::int64_t slots, std::int64_t batch) : slots_(slots), batch_(batch < slots ? batch : slots) {}

  // Producer: waits until row's slot is free again.
  void WaitForSlot(std::int64_t row) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (row - finished_ < slots_) return;
    producerWaits_ = true;
    changed_.wait(lock, [&] { return row - finished_ < slots_; });
    producerWaits_ = false;
  }
  // Producer: row (the next in order) is in its slot.
  void Publish(std::int64_t row) {
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      published_ = row + 1;
      wake = consumerWaits_ && published_ - finished_ >= batch_;
    }
    if (wake) changed_.notify_all();
  }
  // Producer: no more rows; the consumer finishes those published.
  void Close() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
  }
  // Producer: the decode failed; the consumer stops before its next row.
  void Abort() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      aborted_ = true;
    }
    changed_.notify_all();
  }

  // Consumer: the next row to finish, or -1 when there is none to come.
  std::int64_t Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!aborted_ && !closed_ && finished_ == published_) {
      consumerWaits_ = true;
      changed_.wait(lock, [&] { return aborted_ || closed_ || published_ - finished_ >= batch_; });
      consumerWaits_ = false;
    }
    if (aborted_ || finished_ == published_) return -1;
    return finished_;
  }
  // Consumer: the row Next gave is finished; its slot is free.
  void Finished() {
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++finished_;
      wake = producerWaits_;
    }
    if (wake) changed_.notify_all();
  }

 private:
  const std::int64_t slots_;
  const std::int64_t batch_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t published_ = 0;  // rows handed over
  std::int64_t finished_ = 0;   // rows done
  bool closed_ = false;
  bool aborted_ = false;
  bool producerWaits_ = false;
  bool consumerWaits_ = false;
};
