{
  'targets': [
    {
      'target_name': 'tsfn_lines',
      'sources': ['tsfn_lines.cc'],
      'include_dirs': [
        '..',
        "<!(node -p \"require('node-addon-api').include_dir\")",
      ],
      'defines': ['NAPI_DISABLE_CPP_EXCEPTIONS', 'NAPI_VERSION=8'],
      'cflags_cc': ['-std=c++20', '-Wall', '-Wextra'],
      # Node's common.gypi adds its own -std after this list; only ours is kept.
      'cflags_cc/': [['exclude', '^-std='], ['include', '^-std=c\\+\\+20$']],
    },
  ],
}
