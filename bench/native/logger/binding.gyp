{
  'targets': [
    {
      'target_name': 'logger_lines',
      # The bridge itself, compiled from the module's source as it stands.
      'sources': [
        'logger_lines.cc',
        '../../../modules/wv-speech/cpp/logger/logger.cc',
        '../../../modules/wv-speech/cpp/logger/line_queue.cc',
      ],
      'include_dirs': [
        '..',
        '../../../modules/wv-speech',
        "<!(node -e \"require('nan')\")",
        "<!(node -p \"require('wv-native-frame').include\")",
      ],
      # NODE_MODULE casts the one-argument register function to the host's type.
      'cflags_cc': ['-std=c++20', '-Wall', '-Wextra', '-Wno-cast-function-type'],
      # Node's common.gypi adds its own -std after this list; only ours is kept.
      'cflags_cc/': [['exclude', '^-std='], ['include', '^-std=c\\+\\+20$']],
    },
  ],
}
