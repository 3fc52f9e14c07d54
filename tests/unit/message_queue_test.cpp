// The message queue under several producers and one consumer.
#include "core/logic/message_queue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace velmora {
namespace {

TEST(MessageQueueTest, KeepsEachProducersOrderAndLosesNothing) {
  MessageQueue queue;
  constexpr int kProducers = 4;
  constexpr int kEach = 2000;
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&queue, p] {
      for (int i = 0; i < kEach; ++i) queue.post_status(std::to_string(p) + ":" + std::to_string(i));
    });

  std::vector<int> next(kProducers, 0);
  int taken = 0;
  // The consumer drains while the producers are still posting.
  while (taken < kProducers * kEach) {
    std::optional<Message> message = queue.try_get();
    if (!message) {
      std::this_thread::yield();
      continue;
    }
    const std::string& text = std::get<StatusMessage>(*message).text;
    int producer = std::stoi(text.substr(0, text.find(':')));
    int index = std::stoi(text.substr(text.find(':') + 1));
    ASSERT_EQ(index, next[producer]) << text;
    ++next[producer];
    ++taken;
  }
  for (std::thread& t : producers) t.join();
  EXPECT_TRUE(queue.empty());
  EXPECT_FALSE(queue.try_get().has_value());
}

TEST(MessageQueueTest, CarriesEachKindOfMessage) {
  MessageQueue queue;
  queue.post_status("s");
  queue.post_error("e");
  queue.put(PageContent{"text", {{"a", "http://a/"}}, "http://u/", 1.5});
  EXPECT_EQ(std::get<StatusMessage>(*queue.try_get()).text, "s");
  EXPECT_EQ(std::get<ErrorMessage>(*queue.try_get()).text, "e");
  Message content = *queue.try_get();
  ASSERT_TRUE(std::holds_alternative<PageContent>(content));
  const auto& page = std::get<PageContent>(content);
  EXPECT_EQ(page.formatted_text, "text");
  EXPECT_EQ(page.link_data, (LinkData{{"a", "http://a/"}}));
  EXPECT_EQ(page.url, "http://u/");
  EXPECT_EQ(page.fetch_time, 1.5);
}

}  // namespace
}  // namespace velmora
