// Native records to plain JavaScript objects and arrays, properties in the
// order they are added.
#ifndef WV_RECORDS_H_
#define WV_RECORDS_H_

#include <nan.h>
#include <node.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wv {

inline v8::Local<v8::String> NewUtf8(v8::Isolate* isolate, const char* text) {
  return v8::String::NewFromUtf8(isolate, text, v8::NewStringType::kNormal).ToLocalChecked();
}

inline v8::Local<v8::String> NewUtf8(v8::Isolate* isolate, const std::string& text) {
  if (text.empty()) return v8::String::Empty(isolate);
  return v8::String::NewFromUtf8(isolate, text.data(), v8::NewStringType::kNormal,
                                 static_cast<int>(text.size()))
      .ToLocalChecked();
}

class ObjectBuilder {
 public:
  explicit ObjectBuilder(v8::Isolate* isolate)
      : isolate_(isolate), object_(v8::Object::New(isolate)) {}

  ObjectBuilder& Set(const char* key, const char* text) {
    return SetValue(key, NewUtf8(isolate_, text));
  }
  ObjectBuilder& Set(const char* key, const std::string& text) { return Set(key, text.c_str()); }
  ObjectBuilder& Set(const char* key, bool flag) {
    return SetValue(key, v8::Boolean::New(isolate_, flag));
  }
  ObjectBuilder& Set(const char* key, double number) {
    return SetValue(key, v8::Number::New(isolate_, number));
  }
  ObjectBuilder& Set(const char* key, long long number) {
    return Set(key, static_cast<double>(number));
  }
  // A nested object or array.
  ObjectBuilder& Set(const char* key, v8::Local<v8::Value> value) { return SetValue(key, value); }

  v8::Local<v8::Object> object() const { return object_; }

 private:
  // Keys are internalized at once, as V8 would for the property anyway, and
  // defined as own data properties: no setter of Object.prototype runs.
  ObjectBuilder& SetValue(const char* key, v8::Local<v8::Value> value) {
    v8::Local<v8::String> name =
        v8::String::NewFromUtf8(isolate_, key, v8::NewStringType::kInternalized).ToLocalChecked();
    // Whether the definition reports true is not examined.
    object_->CreateDataProperty(isolate_->GetCurrentContext(), name, value).FromMaybe(false);
    return *this;
  }

  v8::Isolate* isolate_;
  v8::Local<v8::Object> object_;
};

// The arrays of records of one kind: plain objects, each with its
// properties in the names' order, defined as own data properties (no setter
// of Object.prototype runs), each object made afresh. They are built by one
// small function, compiled once for the environment that loads the module,
// whose object literal V8 makes from one kept shape in a single step, where
// the API would add each property through a shape transition of its own (a
// record of nine properties costs about 1.6 µs more through the API). A
// v8::Object::Clone of a model record would be as quick but shares the boxes
// in which a shape keeps numbers that need a double, so a size set in one
// record would show in the record it was copied from.
//
// Names are plain identifiers (never "__proto__", which a literal takes as
// the prototype). Meant to be held in an Immortal (wv/immortal.h): the
// function is released as that environment ends, while its isolate still
// lives, where a v8::Global's destructor would reach into a V8 gone by then.
template <size_t N>
class RecordArrays {
 public:
  // One record's values, in the names' order.
  using Values = std::array<v8::Local<v8::Value>, N>;

  explicit RecordArrays(const std::array<const char*, N>& names) : source_(MakerSource(names)) {}
  RecordArrays(const RecordArrays&) = delete;
  RecordArrays& operator=(const RecordArrays&) = delete;

  // JavaScript thread of that environment. toValues(isolate, record) gives
  // a record's Values. Empty only while the environment is being torn down
  // (a terminated worker runs no JavaScript).
  template <typename Record, typename ToValues>
  v8::MaybeLocal<v8::Value> Make(v8::Isolate* isolate, const std::vector<Record>& records,
                                 ToValues toValues) {
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    if (maker_.IsEmpty() && !Compile(isolate, context)) return {};
    std::vector<v8::Local<v8::Value>> values;
    values.reserve(records.size() * N);
    for (const Record& record : records) {
      const Values recordValues = toValues(isolate, record);
      values.insert(values.end(), recordValues.begin(), recordValues.end());
    }
    v8::Local<v8::Value> flat = v8::Array::New(isolate, values.data(), values.size());
    return maker_.Get(isolate)->Call(context, v8::Undefined(isolate), 1, &flat);
  }

 private:
  // Each record's object goes where its first value was, and the array is
  // cut to the records: nothing but the array's own elements is written, so
  // no setter that code of the page may have put on Array.prototype runs, as
  // a push or a fresh array's holes would run one. A slot is overwritten only
  // once its value has been read.
  static std::string MakerSource(const std::array<const char*, N>& names) {
    std::string literal;
    for (size_t i = 0; i < N; ++i) {
      literal += std::string(i ? ", " : "") + names[i] + ": values[i + " + std::to_string(i) + "]";
    }
    const std::string size = std::to_string(N);
    std::string source = "(function (values) {\n  'use strict';\n";
    source += "  const count = values.length / " + size + ";\n";
    source += "  for (let record = 0, i = 0; record < count; ++record, i += " + size + ") {\n";
    source += "    values[record] = { " + literal + " };\n";
    source += "  }\n  values.length = count;\n  return values;\n})";
    return source;
  }

  bool Compile(v8::Isolate* isolate, v8::Local<v8::Context> context) {
    v8::Local<v8::Script> script;
    v8::Local<v8::Value> maker;
    if (!v8::Script::Compile(context, NewUtf8(isolate, source_)).ToLocal(&script) ||
        !script->Run(context).ToLocal(&maker) || !maker->IsFunction()) {
      return false;
    }
    maker_.Reset(isolate, maker.As<v8::Function>());
    node::AddEnvironmentCleanupHook(isolate, Release, this);
    return true;
  }

  static void Release(void* argument) { static_cast<RecordArrays*>(argument)->maker_.Reset(); }

  const std::string source_;
  v8::Global<v8::Function> maker_;
};

// toObject(isolate, record) gives the object of one record.
template <typename Record, typename ToObject>
v8::Local<v8::Array> ToArray(v8::Isolate* isolate, const std::vector<Record>& records,
                             ToObject toObject) {
  // Made whole from its elements: no element is set one by one.
  std::vector<v8::Local<v8::Value>> elements;
  elements.reserve(records.size());
  for (const Record& record : records) elements.push_back(toObject(isolate, record));
  return v8::Array::New(isolate, elements.data(), elements.size());
}

}  // namespace wv

#endif  // WV_RECORDS_H_
