/*
 * Runs whole OCR jobs against real counterparts: a small HTTP server on the loopback interface,
 * and shell scripts written to a temporary folder. Each test builds a configuration, calls
 * runExternalOcrJob with a blank image and looks at the outcome, and where it matters at what the
 * other side received. The server runs on its own thread, so the recorded request is shared under
 * a mutex and the stop flag is atomic. Failures are compared by error key, some of which are then
 * turned into the user's message.
 */
#include "ocr/external_ocr_runner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

using namespace vex::ocr;

namespace {

// Keeps one QCoreApplication alive around all the tests in the program.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Static because QCoreApplication keeps references to argc and argv, which must stay valid for
    // as long as it exists.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    app_ = new QCoreApplication(argc, argv);
  }
  void TearDown() override { delete app_; }
  QCoreApplication* app_ = nullptr;
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment, so it must not be deleted here.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// A one-shot HTTP server on 127.0.0.1 that records the request it receives and
// answers with a canned response (or never answers).
class TinyHttpServer {
 public:
  // The port is left at 0, so the system picks a free one and getsockname reads it back. The
  // thread starts last: by then the socket is listening and port_ is set, so a client can connect
  // even before accept is called.
  explicit TinyHttpServer(std::string response, bool answer = true)
      : response_(std::move(response)), answer_(answer) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 4);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // The flag is set first so that a serve loop holding a silent connection leaves its wait. The
  // shutdown wakes a blocked accept, which then fails and ends the loop. Without either one the
  // join could wait for ever.
  ~TinyHttpServer() {
    stop_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  std::string url(const std::string& path = "/ocr") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Returns a copy made under the lock, because the server thread writes the same string.
  std::string request() {
    std::lock_guard lock(mutex_);
    return request_;
  }
  int connections() const { return connections_; }

 private:
  // Handles one connection at a time and goes on accepting until stopped, so a second request
  // would be answered too, though only the first is recorded.
  void serve() {
    while (!stop_) {
      int client = accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      ++connections_;
      std::string data;
      char buffer[65536];
      // npos means that the header block is not complete yet; afterwards this holds the full size
      // of the request.
      size_t expected = std::string::npos;
      while (true) {
        ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        data.append(buffer, static_cast<size_t>(n));
        size_t headerEnd = data.find("\r\n\r\n");
        if (headerEnd != std::string::npos && expected == std::string::npos) {
          // The name and its separator are 16 characters long. With a header ending at offset 200
          // and a length of 50, the request is complete at 200 + 4 + 50 = 254 bytes. A request
          // without this header counts as having no body.
          size_t lengthAt = data.find("Content-Length: ");
          size_t length = lengthAt == std::string::npos ? 0 : std::stoul(data.substr(lengthAt + 16));
          expected = headerEnd + 4 + length;
        }
        if (expected != std::string::npos && data.size() >= expected) break;
      }
      {
        std::lock_guard lock(mutex_);
        if (request_.empty()) request_ = data;  // the first request is the one under test
      }
      if (answer_) {
        // The client may hang up early, as in the oversized cases. MSG_NOSIGNAL turns the
        // resulting SIGPIPE, which would end the test program, into an ordinary error.
        send(client, response_.data(), response_.size(), MSG_NOSIGNAL);
      } else {
        while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      close(client);
    }
  }

  std::string response_;
  bool answer_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::string request_;
};

// Each header line in extra must bring its own line end, since the blank line that closes the
// header block follows directly.
std::string httpResponse(int status, const std::string& body, const std::string& extra = "") {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

// The height of 100 matters to the box check below, where y is counted from the bottom.
QImage testImage() {
  QImage image(100, 100, QImage::Format_RGBA8888);
  image.fill(Qt::white);
  return image;
}

Configuration httpConfiguration(const std::string& endpoint) {
  Configuration c;
  c.transport = 1;
  c.endpoint = endpoint;
  c.timeoutSeconds = 5;
  return c;
}

TEST(ExternalOcrHttp, MultipartRequestAndAnswer) {
  TinyHttpServer server(httpResponse(
      200, R"({"text": "Hello", "regions": [{"text": "Hello", "x": 10, "y": 0, "width": 30, "height": 20}]})"));
  auto c = httpConfiguration(server.url());
  c.authorizationHeader = "X-Key";
  auto outcome = runExternalOcrJob(testImage(), c, "secret-1");
  ASSERT_TRUE(outcome.ok) << outcome.errorKey;
  EXPECT_EQ(outcome.text, "Hello");
  ASSERT_EQ(outcome.items.size(), 1u);
  EXPECT_DOUBLE_EQ(outcome.items[0].box.y, 80);  // y = 100 - 0 - 20, origin bottom left

  const std::string request = server.request();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(request.rfind("POST /ocr HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(request.find("X-Key: secret-1\r\n"), std::string::npos);
  EXPECT_NE(request.find("Content-Type: multipart/form-data; boundary=----IablbvwYioMmmriwim9OH5HVjc\r\n"),
            std::string::npos);
  const std::string body = request.substr(request.find("\r\n\r\n") + 4);
  // The boundary itself begins with four hyphens and the delimiter adds two, hence six here. The
  // escape \x89 ends before the P because P is no hex digit; a following digit or a letter from A
  // to F would be swallowed by it.
  const std::string head =
      "------IablbvwYioMmmriwim9OH5HVjc\r\nContent-Disposition: form-data; name=\"file\"; "
      "filename=\"capture.png\"\r\nContent-Type: image/png\r\n\r\n\x89PNG";
  EXPECT_EQ(body.substr(0, head.size()), head);
  // The closing delimiter carries two more hyphens after the boundary.
  const std::string tail = "\r\n------IablbvwYioMmmriwim9OH5HVjc--\r\n";
  // Fatal, because the subtraction below would wrap round for a body shorter than the tail.
  ASSERT_GE(body.size(), tail.size());
  EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
}

// The field name holds a quote and a backslash, which would break the JSON if copied as they are.
// The value starts with the Base64 form of the PNG signature. An empty authorization value must
// send no such header.
TEST(ExternalOcrHttp, JsonBodyEscapesTheFieldName) {
  TinyHttpServer server(httpResponse(200, R"({"text": ""})"));
  auto c = httpConfiguration(server.url());
  c.httpBody = 1;
  c.imageField = "img\"\\x";
  auto outcome = runExternalOcrJob(testImage(), c, "");
  ASSERT_TRUE(outcome.ok) << outcome.errorKey;
  const std::string request = server.request();
  EXPECT_NE(request.find("Content-Type: application/json\r\n"), std::string::npos);
  EXPECT_NE(request.find(R"({"img\"\\x":"iVBORw0KGgo)"), std::string::npos);
  EXPECT_EQ(request.find("Authorization:"), std::string::npos);
}

// 33554433 is 32 MiB plus one byte. The announced case sends a single byte of body, so its error
// has to come from the header; the streamed case has no length header, so the bytes must be
// counted as they arrive.
TEST(ExternalOcrHttp, FailuresMapToTheirMessages) {
  struct Case { const char* name; std::string response; std::string key; } cases[] = {
      {"server error", httpResponse(500, "{}"), "external_ocr_http_status"},
      {"redirect not followed", httpResponse(302, "", "Location: /elsewhere\r\n"),
       "external_ocr_http_status"},
      {"announced too large", "HTTP/1.1 200 OK\r\nContent-Length: 33554433\r\n\r\n{", "external_ocr_response_too_large"},
      {"streamed too large", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(33554433, ' '),
       "external_ocr_response_too_large"},
      {"not json", httpResponse(200, "<html>"), "external_ocr_invalid_json"},
      {"text is a number", httpResponse(200, R"({"text": 1})"), "external_ocr_text_missing"},
  };
  for (const auto& c : cases) {
    TinyHttpServer server(c.response);
    auto configuration = httpConfiguration(server.url());
    configuration.timeoutSeconds = 120;  // a loaded machine must not turn these into time-outs
    auto outcome = runExternalOcrJob(testImage(), configuration, "");
    EXPECT_FALSE(outcome.ok) << c.name;
    EXPECT_EQ(outcome.errorKey, c.key) << c.name;
    // Only the first request was ever made (a followed redirect would ask for /elsewhere).
    EXPECT_EQ(server.request().rfind("POST /ocr ", 0), 0u) << c.name;
  }
  EXPECT_EQ(externalOcrMessageForKey("external_ocr_http_status"), "外部 OCR 返回了非成功状态。");
  EXPECT_EQ(externalOcrMessageForKey("external_ocr_text_missing"), "外部 OCR 返回格式无效。");
}

// The server reads the request and then holds the connection open in silence. The bound of three
// seconds leaves slack over the one-second time-out while still catching a job that hangs.
TEST(ExternalOcrHttp, ServiceThatNeverAnswersTimesOut) {
  TinyHttpServer server("", false);
  auto c = httpConfiguration(server.url());
  c.timeoutSeconds = 1;
  auto start = std::chrono::steady_clock::now();
  auto outcome = runExternalOcrJob(testImage(), c, "");
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(outcome.errorKey, "external_ocr_timeout");
  EXPECT_EQ(externalOcrMessageForKey(outcome.errorKey), "外部 OCR 调用超时。");
  EXPECT_LT(seconds, 3.0);
}

// The address belongs to a range reserved for documentation. Remote use is allowed explicitly, so
// the refusal must come from the authorization value and not from the check on remote hosts.
TEST(ExternalOcrHttp, AuthorizationNeverTravelsInTheClearToAnotherHost) {
  auto c = httpConfiguration("http://192.0.2.1/ocr");
  c.allowRemoteEndpoint = true;
  auto outcome = runExternalOcrJob(testImage(), c, "secret");
  EXPECT_EQ(outcome.errorKey, "external_ocr_insecure_authorization");
  EXPECT_EQ(externalOcrMessageForKey(outcome.errorKey), "远程 HTTP 地址不能发送认证值，请改用 HTTPS。");
}

// Gives each test its own temporary folder for the script and the files it leaves behind.
class ExternalOcrProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, since mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/vex-ocr-program-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes the script and returns a configuration that runs it. Output 0 reads a JSON file, 1
  // reads JSON from standard output and 2 takes standard output as plain text. Each call
  // overwrites the same ocr.sh, so an earlier configuration from the same test would run the newer
  // script.
  Configuration program(const std::string& body, uint8_t output, std::vector<std::string> arguments) {
    std::string path = dir_ + "/ocr.sh";
    // The temporary stream closes at the end of this statement; Linux refuses to execute a file
    // that is still open for writing.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0700);
    Configuration c;
    c.transport = 2;
    c.executablePath = path;
    c.commandOutput = output;
    c.arguments = std::move(arguments);
    c.timeoutSeconds = 5;
    return c;
  }
  std::string dir_;
};

// The script gets the input path as $1 and the output path as $2. A link is refused even though
// its target holds valid JSON, and too much standard error fails the job although the exit code
// and the answer are good. Empty plain text is a success, so an empty key is what marks the good
// rows.
TEST_F(ExternalOcrProgram, OutputForms) {
  struct Case {
    const char* name;
    std::string body;
    uint8_t output;
    std::string text;
    std::string key;
  } cases[] = {
      {"json file", R"(test -f "$1" && printf '{"text":"from file"}' > "$2")", 0, "from file", ""},
      {"json stdout", R"(printf '{"text":"from stdout"}')", 1, "from stdout", ""},
      {"plain text loses trailing line ends", R"(printf 'line one\r\n\r\n')", 2, "line one", ""},
      {"empty plain text", "true", 2, "", ""},
      {"no file written", "true", 0, "", "external_ocr_output_missing"},
      {"output is a link", R"(printf '{"text":"x"}' > "$2.real"; ln -s "$2.real" "$2")", 0, "",
       "external_ocr_output_missing"},
      {"non-zero exit", "exit 2", 1, "", "external_ocr_process_failed"},
      {"noisy standard error", "head -c 70000 /dev/zero >&2; printf '{\"text\":\"\"}'", 1, "",
       "external_ocr_process_failed"},
      {"invalid json", "printf nope", 1, "", "external_ocr_invalid_json"},
  };
  for (const auto& c : cases) {
    auto outcome = runExternalOcrJob(testImage(), program(c.body, c.output, {"{input}", "{output}"}), "");
    EXPECT_EQ(outcome.errorKey, c.key) << c.name;
    EXPECT_EQ(outcome.ok, c.key.empty()) << c.name;
    EXPECT_EQ(outcome.text, c.text) << c.name;
  }
}

// The script writes its arguments and working directory, parted by bars, to a file outside the
// request folder, because that folder is gone once the job returns.
TEST_F(ExternalOcrProgram, RequestFolderHoldsTheInputAndIsRemoved) {
  const std::string record = dir_ + "/seen";
  auto c = program("printf '%s|%s|%s|%s' \"$1\" \"$2\" \"$3\" \"$(pwd)\" > " + record + "; printf '{\"text\":\"\"}'",
                   1, {"{input}", "{output_dir}", "{request_id}-{language}"});
  auto outcome = runExternalOcrJob(testImage(), c, "");
  ASSERT_TRUE(outcome.ok) << outcome.errorKey;
  std::string seen;
  std::getline(std::ifstream(record), seen);
  // The text between the first and second bar, which is the expanded {output_dir}.
  const std::string folder = seen.substr(seen.find('|') + 1, seen.find('|', seen.find('|') + 1) - seen.find('|') - 1);
  EXPECT_EQ(seen.substr(0, seen.find('|')), folder + "/input.png");
  EXPECT_NE(folder.find("/Vexmora-OCR/"), std::string::npos);
  const std::string id = folder.substr(folder.rfind('/') + 1);
  // The length of a UUID in its usual form with hyphens and no braces.
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(id, QString::fromStdString(id).toUpper().toStdString());
  // Shows that {request_id} matches the folder name, that the language defaults to auto, and that
  // the script ran inside the request folder.
  EXPECT_NE(seen.find(id + "-auto|" + folder), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

// A doubled brace stands for a literal one, so "{{input}" becomes "{input}" and is not expanded
// again. Expansion leaves an unknown name such as {nope} as it is.
TEST(ExternalOcrArguments, Placeholders) {
  auto expanded = externalOcrExpandArguments({"{input}", "--out={output}", "{{input}", "{output_dir}/x", "{nope}"},
                                             "/in.png", "/d/r.json", "/d", "ID");
  EXPECT_EQ(expanded, (std::vector<std::string>{"/in.png", "--out=/d/r.json", "{input}", "/d/x", "{nope}"}));
}

// The configuration is the default one, so encoding is seen to fail even where no external service
// has been chosen.
TEST(ExternalOcrImage, NullImageFailsToEncode) {
  auto outcome = runExternalOcrJob(QImage(), Configuration{}, "");
  EXPECT_EQ(outcome.errorKey, "external_ocr_image_encode_failed");
}

}  // namespace
