#include "framework/frame_extents.h"

#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <cstring>
#include <memory>
#include <string_view>

namespace varnel {

namespace {

// A start with a window manager that never answers must not hang.
constexpr int AnswerWaitMs = 200;

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* c, std::string_view name) {
  const ReplyPtr<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(
          c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(name.size()), name.data()), nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The window manager lists what it supports on the root window.
bool supported(xcb_connection_t* c, xcb_window_t root, xcb_atom_t wanted) {
  const xcb_atom_t list = atom(c, "_NET_SUPPORTED");
  if (list == XCB_ATOM_NONE) return false;
  const ReplyPtr<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, root, list, XCB_ATOM_ATOM, 0, 4096),
                             nullptr),
      &std::free);
  if (!reply || reply->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  for (int i = 0; i < count; ++i) {
    if (atoms[i] == wanted) return true;
  }
  return false;
}

std::optional<QMargins> readExtents(xcb_connection_t* c, xcb_window_t window, xcb_atom_t extents) {
  const ReplyPtr<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4),
                             nullptr),
      &std::free);
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16) {
    return std::nullopt;
  }
  const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  // Left, right, top, bottom.
  return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                  static_cast<int>(v[3]));
}

}  // namespace

std::optional<QMargins> frameExtentsBeforeMapping(QWidget& window) {
  // The offscreen platform may offer the X11 interface too, for its own GL, with no connection.
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return std::nullopt;
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr) return std::nullopt;
  // Makes the X window without mapping it.
  const auto id = static_cast<xcb_window_t>(window.winId());
  const ReplyPtr<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr), &std::free);
  if (!geometry) return std::nullopt;
  const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
  if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE ||
      !supported(c, geometry->root, request)) {
    return std::nullopt;
  }
  if (const auto known = readExtents(c, id, extents)) return known;

  // xcb_send_event takes the event as 32 bytes.
  char event[32] = {};
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = id;
  message.type = request;
  std::memcpy(event, &message, sizeof message);
  xcb_send_event(c, 0, geometry->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT, event);
  xcb_flush(c);
  // The answer is the property on the window, set when the window manager has read the request.
  QElapsedTimer waited;
  waited.start();
  do {
    if (const auto answer = readExtents(c, id, extents)) return answer;
    QThread::msleep(2);
  } while (waited.elapsed() < AnswerWaitMs);
  return std::nullopt;
}

}  // namespace varnel
